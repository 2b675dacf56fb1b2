#include "scan/scan_prompts.h"

#include <cstdint>

#include "sys/prompts.h"

namespace nox {
namespace {

struct PromptText {
  const wchar_t* text;
  const wchar_t* caption;
  std::uint32_t style;
};

constexpr wchar_t kUsbStateCaption[] = L"U盘状态";
constexpr wchar_t kUsbModeCaption[] = L"U盘模式";

PromptText TextOf(ScanNotice notice) {
  switch (notice) {
    case ScanNotice::kProgramDamaged:
      return {L"可能由于程序被病毒破坏，导致运行出错，请下载最新版本！", L"错误", sys::kPromptOk};
    case ScanNotice::kReplugDrive:
      return {L"请重新插拔U盘生效。", kUsbStateCaption, sys::kPromptOk | sys::kPromptIconWarning};
    case ScanNotice::kNoRemovableDrive:
      return {L"您的电脑没有插入U盘。", kUsbStateCaption, sys::kPromptOk | sys::kPromptIconWarning};
    case ScanNotice::kReadOnlyLifted:
      return {L"以取消U盘只读模式，请重新插拔U盘再杀！", kUsbModeCaption, sys::kPromptOk | sys::kPromptIconWarning};
  }
  return {L"", L"", sys::kPromptOk};
}

PromptText TextOf(ScanQuestion question) {
  constexpr std::uint32_t kStyle = sys::kPromptYesNo | sys::kPromptIconWarning;
  switch (question) {
    case ScanQuestion::kLiftReadOnlyBeforeScan:
      return {L"U盘是只读模式，是否尝试扫描病毒？\n只读模式扫出病毒是不能删除的是否取掉只读模式再杀？", kUsbModeCaption,
              kStyle};
    case ScanQuestion::kLiftReadOnlyAfterFinding:
      return {L"发现病毒！\n U盘当前为只读模式，请去掉只读模式后重新插入U盘查杀病毒！", L"警告！发现病毒！", kStyle};
  }
  return {L"", L"", kStyle};
}

}  // namespace

void ShowScanNotice(ScanNotice notice) {
  const PromptText prompt = TextOf(notice);
  // A notice has one answer, Ok.
  static_cast<void>(sys::ShowPrompt(prompt.text, prompt.caption, prompt.style));
}

bool AskScanQuestion(ScanQuestion question) {
  const PromptText prompt = TextOf(question);
  return sys::ShowPrompt(prompt.text, prompt.caption, prompt.style) == sys::kAnswerYes;
}

}  // namespace nox
