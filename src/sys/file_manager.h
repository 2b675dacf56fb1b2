// Showing a drive or folder to the user in the desktop's file manager (Explorer on Windows,
// the desktop's folder handler on Linux), without waiting for it.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// `root` is a drive path ("E:\"). Fails when the file manager cannot be started.
Status OpenFolderInFileManager(const std::wstring& root);

}  // namespace nox::sys
