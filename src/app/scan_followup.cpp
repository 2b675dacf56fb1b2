#include "app/scan_followup.h"

#include <string>

#include "sys/os_class.h"
#include "app/process_state.h"
#include "removal/process_termination.h"
#include "repair/rescue_tool.h"
#include "scan/scan_flags.h"
#include "sys/clock.h"
#include "sys/path_rules.h"
#include "sys/program_start.h"
#include "sys/prompts.h"
#include "sys/system_restart.h"

namespace nox::app {
namespace {

constexpr wchar_t kMakerWebSite[] = L"https://noxwatch.vardenic.example/";

constexpr wchar_t kInducCaption[] = L"发现Win32.Induc 系列病毒，并已成功清除~";
constexpr wchar_t kInducText[] = L"已成功清除修复Win32.Induc 系列病毒，请重新编译您的Delphi程序。\n是否想得到更多安全保护？";
constexpr wchar_t kSuggestionCaption[] = L"建议";
constexpr wchar_t kRescueText[] = L"是否使用Ostrelle查杀未知病毒？";
constexpr wchar_t kRestartCaption[] = L"建议重启";
constexpr wchar_t kRestartText[] = L"发现病毒,需要重启删除,是否重启?";

constexpr std::uint32_t kQuestion = sys::kPromptYesNo | sys::kPromptIconQuestion;

bool Ask(const wchar_t* text, const wchar_t* caption) {
  return sys::ShowPrompt(text, caption, kQuestion) == sys::kAnswerYes;
}

}  // namespace

void AskAfterScan(const ScanCounters& c, int os_class) {
  const DelphiRepairStatus delphi = g_delphi_repair_status;
  if (delphi != DelphiRepairStatus::kClean) g_state.delphi_virus_notice.Raise();
  if (delphi == DelphiRepairStatus::kInducRemoved) {
    if (Ask(kInducText, kInducCaption)) static_cast<void>(sys::OpenWebAddress(kMakerWebSite));
    g_delphi_repair_status = DelphiRepairStatus::kNothingFound;
    return;
  }

  // Without the rescue tool the bare name is started, and that start fails quietly.
  std::wstring folder;
  FindRescueToolFolder(&folder);
  const std::wstring security_program = folder + L"\\" + kRescueSecurityProgram;

  const std::int32_t found = c[kCounterFound];
  const std::int32_t heuristic = c[kCounterHeuristic];
  if (FindProcessByName(kRescueSecurityProcess) != 0 && os_class == sys::kOsWindowsXp) {
    if (found - heuristic > 0 || heuristic > 0) {
      static_cast<void>(sys::StartProgram(security_program, {}, true));
    } else {
      sys::SleepMilliseconds(1000);
      if (Ask(kRescueText, kSuggestionCaption)) static_cast<void>(sys::StartProgram(security_program, {}, true));
    }
    return;
  }
  if (static_cast<std::uint32_t>(c[kCounterDeleted]) < static_cast<std::uint32_t>(found) && Ask(kRestartText, kRestartCaption)) {
    EnablePrivilege(L"SeShutdownPrivilege");
    static_cast<void>(sys::RestartSystem());
  }
}

}  // namespace nox::app
