// Where the program and the system live: the program's own file, the Windows and system
// folders and the temporary folder, all as drive paths.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// GetModuleFileNameW of the running executable.
Status GetProgramPath(std::wstring* path);
// GetWindowsDirectoryW; on Linux the folder NOXWATCH_WINDOWS names, else failure.
Status GetWindowsFolder(std::wstring* path);
// GetSystemDirectoryW; on Linux the System32 folder of the Windows folder NOXWATCH_WINDOWS
// names, else failure.
Status GetSystemFolder(std::wstring* path);
Status GetTempFolder(std::wstring* path);
// The user's own folder for the program's files when the program's folder cannot hold them,
// made when missing: "noxwatch" in the local application-data folder on Windows,
// $XDG_STATE_HOME/noxwatch on Linux, and for root without XDG_STATE_HOME /var/lib/noxwatch.
// Without a trailing backslash.
Status GetLocalDataFolder(std::wstring* path);
// The folder GetLocalDataFolder gives, named without making it or any folder above it.
Status NameLocalDataFolder(std::wstring* path);
// The drive path of a file named on the command line (relative to the current folder, or a
// host path on Linux), for a file that may not exist yet; its folder must exist.
Status ResolveCommandLinePath(const std::wstring& argument, std::wstring* path);

}  // namespace nox::sys
