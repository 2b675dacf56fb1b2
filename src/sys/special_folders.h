// The shell's special folders (program files, the user's and all users' profile folders) and
// the logon name of the user whose folders they are. Windows asks the shell; Linux derives them
// from the Windows installation that NOXWATCH_WINDOWS names, and fails without one.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// CSIDL numbering, which is also what the shell is asked for on Windows.
enum class SpecialFolder : int {
  kDesktop = 0,               // CSIDL_DESKTOP (the user's desktop folder)
  kPrograms = 2,              // CSIDL_PROGRAMS
  kStartup = 7,               // CSIDL_STARTUP
  kStartMenu = 11,            // CSIDL_STARTMENU
  kCommonStartMenu = 22,      // CSIDL_COMMON_STARTMENU
  kCommonPrograms = 23,       // CSIDL_COMMON_PROGRAMS
  kCommonStartup = 24,        // CSIDL_COMMON_STARTUP
  kCommonDesktop = 25,        // CSIDL_COMMON_DESKTOPDIRECTORY
  kAppData = 26,              // CSIDL_APPDATA
  kInternetCache = 32,        // CSIDL_INTERNET_CACHE
  kCommonAppData = 35,        // CSIDL_COMMON_APPDATA
  kProgramFiles = 38,         // CSIDL_PROGRAM_FILES
  kProfile = 40,              // CSIDL_PROFILE
  kProgramFilesCommon = 43,   // CSIDL_PROGRAM_FILES_COMMON
};

// The folder as a drive path without a trailing backslash. It must exist: a folder the
// installation lacks fails (kPathNotFound on Linux). On Linux, without NOXWATCH_WINDOWS,
// fails as GetWindowsFolder does.
Status GetSpecialFolder(SpecialFolder folder, std::wstring* path);

// GetUserNameW: the logon name of the user running the program (on Linux, the account name
// of the effective user).
Status GetLogonName(std::wstring* name);

}  // namespace nox::sys
