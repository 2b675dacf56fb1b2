// A copy of an open file into a new entry, with what a copy on Windows keeps: the content,
// the permissions, the modification time and the DOS attributes. The holes of a sparse file
// stay holes in its copy.
#pragma once

#include <sys/stat.h>

#include "sys/posix/folder_for_change.h"
#include "sys/status.h"

namespace nox::sys::posix {

// Copies the regular file open as `from` (whose fstat is `from_status`) to the entry `to`,
// never through a link there. With `exclusive` an existing entry is refused (kFileExists);
// without it a file there is replaced. A partial copy is removed.
Status CopyOpenFile(int from, const struct stat& from_status, const FolderForChange& to, bool exclusive);

}  // namespace nox::sys::posix
