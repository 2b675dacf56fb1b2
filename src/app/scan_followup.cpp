#include "app/scan_followup.h"

#include <string>

#include "sys/os_class.h"
#include "app/process_state.h"
#include "removal/process_termination.h"
#include "repair/rescue_tool.h"
#include "sys/clock.h"
#include "sys/path_rules.h"
#include "sys/program_start.h"
#include "sys/prompts.h"
#include "sys/system_restart.h"
#include "text/catalogue.h"

namespace nox::app {
namespace {

constexpr wchar_t kMakerWebSite[] = L"https://noxwatch.vardenic.example/";

constexpr std::uint32_t kQuestion = sys::kPromptYesNo | sys::kPromptIconQuestion;

// The question and its caption, by their keys in the catalogue.
bool Ask(const char* text, const char* caption) {
  return sys::ShowPrompt(text::Text(text), text::Text(caption), kQuestion) == sys::kAnswerYes;
}

}  // namespace

void AskAfterScan(const ScanCounters& c, int os_class, ScanController& controller) {
  const DelphiRepairStatus delphi = controller.DelphiRepair();
  if (delphi != DelphiRepairStatus::kClean) g_state.delphi_virus_notice.Raise();
  if (delphi == DelphiRepairStatus::kInducRemoved) {
    if (Ask("followup.induc", "followup.induc_caption")) static_cast<void>(sys::OpenWebAddress(kMakerWebSite));
    controller.ForgetDelphiRepair();
    return;
  }

  // Without the rescue tool the bare name is started, and that start fails quietly.
  std::wstring folder;
  static_cast<void>(FindRescueToolFolder(&folder));
  const std::wstring security_program = folder + L"\\" + kRescueSecurityProgram;

  const std::int32_t found = c[kCounterFound];
  const std::int32_t heuristic = c[kCounterHeuristic];
  if (FindProcessByName(kRescueSecurityProcess) != 0 && os_class == sys::kOsWindowsXp) {
    if (found - heuristic > 0 || heuristic > 0) {
      static_cast<void>(sys::StartProgram(security_program, {}, true));
    } else {
      sys::SleepMilliseconds(1000);
      if (Ask("followup.rescue", "followup.suggestion_caption")) static_cast<void>(sys::StartProgram(security_program, {}, true));
    }
    return;
  }
  if (static_cast<std::uint32_t>(c[kCounterDeleted]) < static_cast<std::uint32_t>(found) && Ask("followup.restart", "followup.restart_caption")) {
    static_cast<void>(EnablePrivilege(L"SeShutdownPrivilege"));
    static_cast<void>(sys::RestartSystem());
  }
}

}  // namespace nox::app
