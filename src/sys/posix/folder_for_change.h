// The folder through which a change reaches an entry of a drive. The folder is opened beneath
// the drive's root with no symbolic link at any step, and the change then names the entry
// relative to it (unlinkat, renameat2, mkdirat, openat with O_NOFOLLOW): a folder of the drive
// swapped for a link after the path was resolved cannot carry the change outside the drive.
#pragma once

#include <sys/stat.h>

#include <string>

#include "sys/posix/host_path.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys::posix {

struct FolderForChange {
  UniqueFd folder;   // O_PATH descriptor of the folder that holds the entry
  std::string name;  // the entry's name in it; "." for the drive's root itself
};

// Opens the folder of the resolved path `host`. False, with LastError() set, when a step below
// the drive's root is a link or leaves the drive (kAccessDenied) or is missing (kPathNotFound).
bool OpenFolderForChange(const HostPath& host, FolderForChange* out);

// lstat of the entry, relative to its folder; false (LastError() set) when it is missing.
bool StatEntry(const FolderForChange& entry, struct stat* status);

// A regular file with names besides this one (hard links). Its mode and attributes belong to
// every name, and another name may lie outside the drive: a change removes this name only.
inline bool HasOtherNames(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink > 1; }

// Opens the entry itself for reading, never following a link and never blocking: only a
// regular file or, with `folder_too`, a folder is opened; anything else gives kAccessDenied.
// -1 with LastError() set on failure.
int OpenEntry(const FolderForChange& entry, bool folder_too);

}  // namespace nox::sys::posix
