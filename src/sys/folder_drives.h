// Folders named on the command line as the drives a command works on, and drive paths shown as
// the user knows them. On Linux any folder (a mounted stick, or a folder holding a copy of one)
// becomes a removable drive, as NOXWATCH_DRIVES would make it, and a drive path is shown as its
// host path; on Windows a folder named must be a drive's root, and paths are shown as they are.
#pragma once

#include <string>
#include <vector>

#include "sys/status.h"

namespace nox::sys {

// Makes the folders the process's only drives, removable, in the order given (letters from
// D: on Linux), and sets *roots to their roots ("E:\"). On failure nothing changes and *bad is
// the argument that names no folder the platform can use (missing, not a folder, no drive root).
Status UseFoldersAsDrives(const std::vector<std::wstring>& folders, std::vector<std::wstring>* roots,
                          std::wstring* bad);

// `drive_path` as the user knows it: on Linux its host path (a path outside every drive is
// still shown as the host has it), on Windows the drive path itself.
std::wstring ShownPath(const std::wstring& drive_path);

}  // namespace nox::sys
