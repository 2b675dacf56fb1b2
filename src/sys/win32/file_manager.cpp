// Explorer started with the folder as its argument, through CreateProcessW: no shell, no
// command interpreter, and no conversion to the ANSI code page.
#include "sys/file_manager.h"

#include <windows.h>

#include "sys/fault.h"
#include "sys/win32/command_line.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status OpenFolderInFileManager(const std::wstring& root) {
  if (CheckFault(FaultOp::kStartProgram)) return win32::LastErrorStatus();
  win32::UniqueHandle process;
  return win32::LaunchProcess(L"explorer.exe", {root}, SW_SHOWNORMAL, &process);
}

}  // namespace nox::sys
