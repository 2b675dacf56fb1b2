// The process-wide values that the entry, the window and the start-up thread share. Each is
// written by one thread and read by others.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/switches.h"
#include "ui/one_shot_notice.h"

namespace nox::app {

// The program's build string, shown by the page and compared by the version check; set by the
// build, which also writes it into the program file.
inline constexpr wchar_t kProgramBuild[] = L"" NOX_PROGRAM_BUILD;

struct ProcessState {
  std::atomic<bool> silent_mode{false};
  // "/dryrun": every request plans its actions and changes nothing.
  std::atomic<bool> dry_run{false};
  std::atomic<AutoRequest> auto_request{AutoRequest::kNone};
  std::atomic<int> os_class{0};
  std::atomic<std::int32_t> update_state{0};
  // One-shot page notices, each sent by the next timer tick: the first start on this machine,
  // the rescue tool's installation, the Delphi check after a request.
  ui::OneShotNotice first_run_notice;
  ui::OneShotNotice rescue_install_notice;
  ui::OneShotNotice delphi_virus_notice;
};

extern ProcessState g_state;

}  // namespace nox::app
