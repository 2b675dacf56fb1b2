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
  // No application name: CreateProcessW finds explorer.exe in the Windows folder.
  std::wstring command_line = win32::BuildCommandLine(L"explorer.exe", {root});
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return win32::LastErrorStatus();
  }
  win32::UniqueHandle process_handle(process.hProcess);
  win32::UniqueHandle thread_handle(process.hThread);
  return kOk;
}

}  // namespace nox::sys
