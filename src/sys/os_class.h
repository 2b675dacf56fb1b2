// The Windows version class that the window, the follow-up questions and the write
// protection consult.
#pragma once

#include "sys/os_version.h"

namespace nox::sys {

inline constexpr int kOsOther = 0;
inline constexpr int kOsWindowsXp = 1;
inline constexpr int kOsWindows6 = 2;

// 1 for Windows XP (NT 5.1), 2 for Windows 6.x, 0 for anything else, Linux included.
int OsClassOf(const sys::OsVersion& version);
int GetOsClass();

}  // namespace nox::sys
