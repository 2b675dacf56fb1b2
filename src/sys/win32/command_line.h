// Windows command lines: CreateProcessW takes one string that the child splits again, so
// each argument is quoted the way the C run-time and CommandLineToArgvW split it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "sys/status.h"
#include "sys/win32/win32_status.h"

namespace nox::sys::win32 {

// The program followed by its arguments, each quoted when it needs to be.
std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Starts `program` with `arguments` (CreateProcessW, no command interpreter) shown with
// `show_command`; the child's process handle goes to `process`. A bare program name is looked
// up in the system's folders.
Status LaunchProcess(const std::wstring& program, const std::vector<std::wstring>& arguments, WORD show_command,
                     UniqueHandle* process);

}  // namespace nox::sys::win32
