// Deletion at the next start through the system's own pending list.
#include "sys/pending_delete.h"

#include <windows.h>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status ScheduleDeleteAtRestart(const std::wstring& path) {
  if (CheckFault(FaultOp::kMoveFile)) return win32::LastErrorStatus();
  return ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? kOk : win32::LastErrorStatus();
}

}  // namespace nox::sys
