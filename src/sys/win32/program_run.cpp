// Running a program to its end: CreateProcessW hidden, WaitForSingleObject with the time
// limit, TerminateProcess when the time is up.
#include "sys/program_run.h"

#include <windows.h>

#include "sys/fault.h"
#include "sys/win32/command_line.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

// How long an ended program may take to go away; termination completes asynchronously.
constexpr DWORD kTerminationWaitMs = 10000;

}  // namespace

Status RunProgramAndWait(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         std::uint32_t time_limit_ms, std::uint32_t* exit_code) {
  if (CheckFault(FaultOp::kStartProgram)) return win32::LastErrorStatus();
  win32::UniqueHandle process;
  const Status launched = win32::LaunchProcess(program, arguments, SW_HIDE, &process);
  if (Failed(launched)) return launched;

  const DWORD waited = ::WaitForSingleObject(process.get(), time_limit_ms);
  if (waited == WAIT_TIMEOUT) {
    ::TerminateProcess(process.get(), ERROR_TIMEOUT);
    ::WaitForSingleObject(process.get(), kTerminationWaitMs);
    return win32::FailWith(ERROR_TIMEOUT);
  }
  if (waited != WAIT_OBJECT_0) return win32::LastErrorStatus();
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) return win32::LastErrorStatus();
  *exit_code = code;
  return kOk;
}

}  // namespace nox::sys
