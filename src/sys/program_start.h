// Starting other programs: always a program and its arguments, never a command interpreter.
#pragma once

#include <string>
#include <vector>

#include "sys/status.h"

namespace nox::sys {

// Starts `program` (a drive path) with `arguments` and does not wait.
Status StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments, bool show_window);
// Opens a file or folder with the desktop's handler (ShellExecuteW "open"; xdg-open on Linux).
Status OpenWithDesktop(const std::wstring& path);
// Shows a text file to the user: Notepad from the Windows folder's system32 on Windows (fails
// with ERROR_FILE_NOT_FOUND when it is missing), the desktop's viewer through xdg-open on Linux.
Status OpenInTextViewer(const std::wstring& path);

}  // namespace nox::sys
