// Where the program and the system live: the program's own file, the Windows folder and the
// temporary folder, all as drive paths.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// GetModuleFileNameW of the running executable.
Status GetProgramPath(std::wstring* path);
// GetWindowsDirectoryW; on Linux the folder NOXWATCH_WINDOWS names, else failure.
Status GetWindowsFolder(std::wstring* path);
Status GetTempFolder(std::wstring* path);
// SetCurrentDirectoryW: relative names and child programs start from `path`.
Status SetCurrentFolder(const std::wstring& path);

}  // namespace nox::sys
