// Windows command lines: CreateProcessW takes one string that the child splits again, so
// each argument is quoted the way the C run-time and CommandLineToArgvW split it.
#pragma once

#include <string>
#include <vector>

namespace nox::sys::win32 {

// The program followed by its arguments, each quoted when it needs to be.
std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

}  // namespace nox::sys::win32
