// Starting programs with CreateProcessW (never through a command interpreter) and opening
// files with the shell's handler.
#include "sys/program_start.h"

#include <windows.h>
#include <shellapi.h>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/system_paths.h"
#include "sys/win32/command_line.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments, bool show_window) {
  if (CheckFault(FaultOp::kStartProgram)) return win32::LastErrorStatus();
  win32::UniqueHandle process;
  return win32::LaunchProcess(program, arguments, show_window ? SW_SHOWNORMAL : SW_HIDE, &process);
}

Status OpenWithDesktop(const std::wstring& path) {
  if (CheckFault(FaultOp::kStartProgram)) return win32::LastErrorStatus();
  ::SetLastError(ERROR_SUCCESS);
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr,
                                                                 SW_SHOWNORMAL));
  if (result > 32) return kOk;
  // The shell's small error numbers below 32 that share their meaning with Win32 errors.
  if (::GetLastError() == ERROR_SUCCESS &&
      (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND || result == ERROR_ACCESS_DENIED)) {
    return win32::FailWith(static_cast<DWORD>(result));
  }
  return win32::LastErrorStatus();
}

Status OpenInTextViewer(const std::wstring& path) {
  std::wstring windows;
  const Status status = GetWindowsFolder(&windows);
  if (Failed(status)) return status;
  if (!windows.empty() && windows.back() == L'\\') windows.pop_back();
  const std::wstring notepad = windows + L"\\system32\\notepad.exe";
  if (!PathExists(notepad)) return win32::FailWith(ERROR_FILE_NOT_FOUND);
  return StartProgram(notepad, {path}, true);
}

}  // namespace nox::sys
