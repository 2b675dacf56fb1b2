#include "sys/system_restart.h"

#include <windows.h>

#include "sys/fault.h"

namespace nox::sys {

Status RestartSystem() {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(GetLastError());
  return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0) ? kOk : StatusFromWin32(GetLastError());
}

}  // namespace nox::sys
