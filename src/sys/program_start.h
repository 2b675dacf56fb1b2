// Starting other programs: always a program and its arguments, never a command interpreter.
#pragma once

#include <string>
#include <string_view>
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
// Opens a web address ("https://...") in the user's browser (ShellExecuteW "open"; xdg-open).
// Anything but an http:// or https:// address is refused (kInvalidParameter).
Status OpenWebAddress(const std::wstring& address);
// True for an address that starts with "http://" or "https://" (any case).
bool IsWebAddress(std::wstring_view address);

}  // namespace nox::sys
