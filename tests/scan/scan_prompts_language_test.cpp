// The scan's notices and questions in each language, as the user's message box receives them:
// the Chinese texts exactly as they always were, the English ones from the English catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan_prompts.h"
#include "support/recorded_prompts.h"
#include "sys/prompts.h"
#include "text/catalogue.h"

namespace nox {
namespace {

struct Shown {
  std::wstring text;
  std::wstring caption;
  bool operator==(const Shown&) const = default;
};

class ScanPromptsLanguageTest : public testing::Test {
 protected:
  void TearDown() override { text::UseLanguage(sys::Language::kChinese); }
  std::vector<Shown> ShowAll(sys::Language language) {
    text::UseLanguage(language);
    prompts_.Clear();
    for (const ScanNotice notice : {ScanNotice::kProgramDamaged, ScanNotice::kReplugDrive,
                                    ScanNotice::kNoRemovableDrive, ScanNotice::kReadOnlyLifted,
                                    ScanNotice::kReadOnlyLiftPlanned, ScanNotice::kReadOnlyNotLifted}) {
      ShowScanNotice(notice);
    }
    for (const ScanQuestion question : {ScanQuestion::kLiftReadOnlyBeforeScan, ScanQuestion::kLiftReadOnlyAfterFinding}) {
      static_cast<void>(AskScanQuestion(question));
    }
    std::vector<Shown> shown;
    for (const test::ShownPrompt& prompt : prompts_.shown()) shown.push_back({prompt.text, prompt.caption});
    return shown;
  }

  // Every question answered No.
  test::RecordedPrompts prompts_{sys::kAnswerNo};
};

TEST_F(ScanPromptsLanguageTest, EachLanguageShowsItsOwnTexts) {
  const std::vector<Shown> chinese = {
      {L"可能由于程序被病毒破坏，导致运行出错，请下载最新版本！", L"错误"},
      {L"请重新插拔U盘生效。", L"U盘状态"},
      {L"您的电脑没有插入U盘。", L"U盘状态"},
      {L"以取消U盘只读模式，请重新插拔U盘再杀！", L"U盘模式"},
      {L"模拟运行：此时将取消U盘只读模式，但没有做任何更改。请重新插拔U盘，按真实查杀的步骤继续模拟！", L"U盘模式"},
      {L"没有管理员权限，无法取消U盘只读模式，U盘仍为只读状态，发现的病毒将保留在U盘上！", L"U盘模式"},
      {L"U盘是只读模式，是否尝试扫描病毒？\n只读模式扫出病毒是不能删除的是否取掉只读模式再杀？", L"U盘模式"},
      {L"发现病毒！\n U盘当前为只读模式，请去掉只读模式后重新插入U盘查杀病毒！", L"警告！发现病毒！"},
  };
  const std::vector<Shown> english = {
      {L"The program may have been damaged by a virus and failed to run. Please download the newest version!", L"Error"},
      {L"Unplug the USB drive and plug it in again for the change to take effect.", L"USB drive state"},
      {L"No USB drive is plugged into your computer.", L"USB drive state"},
      {L"The read-only mode of USB drives is cancelled. Unplug the USB drive, plug it in again and scan again!",
       L"USB drive mode"},
      {L"Dry run: the read-only mode of USB drives would be cancelled now; nothing was changed. Unplug the USB drive "
       L"and plug it in again to go on as a real scan would!",
       L"USB drive mode"},
      {L"The read-only mode of USB drives cannot be cancelled without administrator rights; the USB drives stay "
       L"read-only and what is found on them is left in place!",
       L"USB drive mode"},
      {L"The USB drive is in read-only mode. Try to scan it for viruses?\nViruses found in read-only mode cannot be "
       L"deleted. Remove the read-only mode and then scan?",
       L"USB drive mode"},
      {L"Viruses found!\n The USB drive is in read-only mode. Remove the read-only mode, plug the USB drive in again "
       L"and scan it again!",
       L"Warning! Viruses found!"},
  };
  EXPECT_EQ(ShowAll(sys::Language::kChinese), chinese);
  EXPECT_EQ(ShowAll(sys::Language::kEnglish), english);
}

}  // namespace
}  // namespace nox
