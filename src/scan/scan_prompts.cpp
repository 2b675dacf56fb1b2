#include "scan/scan_prompts.h"

#include <cstdint>
#include <string>

#include "sys/prompts.h"
#include "text/catalogue.h"

namespace nox {
namespace {

struct PromptText {
  std::wstring text;
  std::wstring caption;
  std::uint32_t style;
};

constexpr char kUsbStateCaption[] = "scan.usb_state_caption";
constexpr char kUsbModeCaption[] = "scan.usb_mode_caption";

using text::Text;

PromptText TextOf(ScanNotice notice) {
  switch (notice) {
    case ScanNotice::kProgramDamaged:
      return {Text("scan.program_damaged"), Text("scan.program_damaged_caption"), sys::kPromptOk};
    case ScanNotice::kReplugDrive:
      return {Text("scan.replug_drive"), Text(kUsbStateCaption), sys::kPromptOk | sys::kPromptIconWarning};
    case ScanNotice::kNoRemovableDrive:
      return {Text("scan.no_removable_drive"), Text(kUsbStateCaption), sys::kPromptOk | sys::kPromptIconWarning};
    case ScanNotice::kReadOnlyLifted:
      return {Text("scan.read_only_lifted"), Text(kUsbModeCaption), sys::kPromptOk | sys::kPromptIconWarning};
    case ScanNotice::kReadOnlyLiftPlanned:
      return {Text("scan.read_only_lift_planned"), Text(kUsbModeCaption), sys::kPromptOk | sys::kPromptIconWarning};
    case ScanNotice::kReadOnlyNotLifted:
      return {Text("scan.read_only_not_lifted"), Text(kUsbModeCaption), sys::kPromptOk | sys::kPromptIconWarning};
  }
  return {L"", L"", sys::kPromptOk};
}

PromptText TextOf(ScanQuestion question) {
  constexpr std::uint32_t kStyle = sys::kPromptYesNo | sys::kPromptIconWarning;
  switch (question) {
    case ScanQuestion::kLiftReadOnlyBeforeScan:
      return {Text("scan.lift_read_only_before_scan"), Text(kUsbModeCaption), kStyle};
    case ScanQuestion::kLiftReadOnlyAfterFinding:
      return {Text("scan.lift_read_only_after_finding"), Text("scan.lift_read_only_after_finding_caption"), kStyle};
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
