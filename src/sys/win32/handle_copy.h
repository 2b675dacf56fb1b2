// Copying an open file to a path, for the checked file's backup, for copies by path and for a
// move to another drive: the target is created as every change is made, beneath its drive's
// root, so a link planted on the way cannot carry the copy elsewhere.
#pragma once

#include <windows.h>

#include <string>

#include "sys/status.h"

namespace nox::sys::win32 {

// Copies the content (read from the start, whatever the file pointer of the synchronous handle
// `source`; only its data ranges when it has holes, which the copy keeps), the modification time and the attributes to `target`: a new file, or with
// `replace_existing` an existing file overwritten, never one reached through a reparse point.
// Fails with ERROR_FILE_EXISTS when the target exists and is not to be replaced. A partial
// copy is removed.
Status CopyOpenFile(HANDLE source, const std::wstring& target, bool replace_existing);

}  // namespace nox::sys::win32
