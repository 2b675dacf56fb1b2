// Deleting, copying and moving files and making and removing folders, with the refusals
// Windows makes (read-only files, folders where a file is expected, replacing without leave).
// Each change names its entry relative to the entry's folder, opened beneath the drive's root
// with no link on the way (folder_for_change.h); only the source of a copy is read by path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/file_copy.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys {
namespace {

using posix::FailFromErrno;
using posix::FailWith;
using posix::FolderForChange;
using posix::HostPath;

constexpr std::uint32_t kNotSameDevice = 17;  // ERROR_NOT_SAME_DEVICE

Status LastErrorStatus() { return StatusFromWin32(LastError()); }

Status Resolve(const std::wstring& path, HostPath* host) {
  return posix::ResolveHostPath(path, host) ? kOk : LastErrorStatus();
}

Status OpenFolder(const HostPath& host, FolderForChange* entry) {
  return posix::OpenFolderForChange(host, entry) ? kOk : LastErrorStatus();
}

bool IsDriveRootPath(const HostPath& host) { return host.path == host.drive.root; }

// A regular file whose read-only bit is set; other entries have none that Windows honours here.
bool IsReadOnlyFile(const FolderForChange& entry, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return false;
  const posix::UniqueFd fd(posix::OpenEntry(entry, false));
  struct stat st{};
  return fd.valid() && fstat(fd.get(), &st) == 0 && (posix::AttributesOfOpenFile(fd.get(), st) & kAttrReadOnly) != 0;
}

// Without leave to replace, an entry that appears after the check still is not overwritten.
int RenameEntry(const FolderForChange& from, const FolderForChange& to, bool replace_existing) {
  const int folder_from = from.folder.get();
  const int folder_to = to.folder.get();
  if (!replace_existing) {
    const int result = renameat2(folder_from, from.name.c_str(), folder_to, to.name.c_str(), RENAME_NOREPLACE);
    if (result == 0 || errno != EINVAL) return result;
  }
  return renameat(folder_from, from.name.c_str(), folder_to, to.name.c_str());
}

}  // namespace

Status RemoveFile(const std::wstring& path) {
  if (CheckFault(FaultOp::kDeleteFile)) return LastErrorStatus();
  HostPath host;
  FolderForChange entry;
  if (Status s = Resolve(path, &host); Failed(s)) return s;
  if (!host.exists) return FailWith(win32_error::kFileNotFound);
  if (Status s = OpenFolder(host, &entry); Failed(s)) return s;
  struct stat st{};
  if (!posix::StatEntry(entry, &st)) return LastErrorStatus();
  if (S_ISDIR(st.st_mode)) return FailWith(win32_error::kAccessDenied);
  // A file with other names loses this one whatever its read-only bit: clearing the bit first
  // would change it for the other names too.
  if (!posix::HasOtherNames(st) && IsReadOnlyFile(entry, st)) return FailWith(win32_error::kAccessDenied);
  if (unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0) return FailFromErrno();
  return kOk;
}

Status CopyFileTo(const std::wstring& from, const std::wstring& to, bool fail_if_exists) {
  if (CheckFault(FaultOp::kCopyFile)) return LastErrorStatus();
  HostPath source, target;
  if (Status s = Resolve(from, &source); Failed(s)) return s;
  if (!source.exists) return FailWith(win32_error::kFileNotFound);
  if (S_ISDIR(source.status.st_mode)) return FailWith(win32_error::kAccessDenied);
  if (Status s = Resolve(to, &target); Failed(s)) return s;
  FolderForChange destination;
  if (Status s = OpenFolder(target, &destination); Failed(s)) return s;
  if (target.exists) {
    if (fail_if_exists) return FailWith(win32_error::kFileExists);
    if (S_ISDIR(target.status.st_mode) || IsReadOnlyFile(destination, target.status)) {
      return FailWith(win32_error::kAccessDenied);
    }
    if (target.status.st_dev == source.status.st_dev && target.status.st_ino == source.status.st_ino) {
      return FailWith(win32_error::kSharingViolation);
    }
  }
  const posix::UniqueFd in(posix::OpenHostFile(source, O_RDONLY));
  struct stat source_status{};
  if (!in.valid()) return LastErrorStatus();
  if (fstat(in.get(), &source_status) != 0) return FailFromErrno();
  return posix::CopyOpenFile(in.get(), source_status, destination, fail_if_exists);
}

Status MoveFileTo(const std::wstring& from, const std::wstring& to, bool replace_existing) {
  if (CheckFault(FaultOp::kMoveFile)) return LastErrorStatus();
  HostPath source, target;
  if (Status s = Resolve(from, &source); Failed(s)) return s;
  if (!source.exists) return FailWith(win32_error::kFileNotFound);
  if (IsDriveRootPath(source)) return FailWith(win32_error::kAccessDenied);
  if (Status s = Resolve(to, &target); Failed(s)) return s;
  FolderForChange moved, destination;
  if (Status s = OpenFolder(source, &moved); Failed(s)) return s;
  if (Status s = OpenFolder(target, &destination); Failed(s)) return s;
  if (target.exists) {
    if (target.status.st_dev == source.status.st_dev && target.status.st_ino == source.status.st_ino) {
      // Same entry under another case: a rename to the spelling given.
      DrivePath parsed;
      ParseDrivePath(to, &parsed);
      destination.name = posix::HostNameOf(parsed.components.back());
    } else if (!replace_existing) {
      return FailWith(win32_error::kAlreadyExists);
    } else if (S_ISDIR(target.status.st_mode) || S_ISDIR(source.status.st_mode)) {
      return FailWith(win32_error::kAccessDenied);
    }
  }
  if (RenameEntry(moved, destination, replace_existing) == 0) return kOk;
  if (errno != EXDEV) return FailFromErrno(posix::ErrnoContext::kDirectory);
  // Another volume: files are copied and the original removed, as MoveFile does.
  if (!S_ISREG(source.status.st_mode)) return FailWith(kNotSameDevice);
  const posix::UniqueFd in(posix::OpenEntry(moved, false));
  struct stat source_status{};
  if (!in.valid()) return LastErrorStatus();
  if (fstat(in.get(), &source_status) != 0) return FailFromErrno();
  if (Status s = posix::CopyOpenFile(in.get(), source_status, destination, !replace_existing); Failed(s)) return s;
  if (unlinkat(moved.folder.get(), moved.name.c_str(), 0) != 0) return FailFromErrno();
  return kOk;
}

Status MakeDirectory(const std::wstring& path) {
  if (CheckFault(FaultOp::kCreateDirectory)) return LastErrorStatus();
  HostPath host;
  FolderForChange entry;
  if (Status s = Resolve(path, &host); Failed(s)) return s;
  if (host.exists) return FailWith(win32_error::kAlreadyExists);
  if (Status s = OpenFolder(host, &entry); Failed(s)) return s;
  if (mkdirat(entry.folder.get(), entry.name.c_str(), 0777) != 0) return FailFromErrno(posix::ErrnoContext::kDirectory);
  return kOk;
}

Status RemoveEmptyDirectory(const std::wstring& path) {
  if (CheckFault(FaultOp::kRemoveDirectory)) return LastErrorStatus();
  HostPath host;
  FolderForChange entry;
  if (Status s = Resolve(path, &host); Failed(s)) return s;
  if (!host.exists) return FailWith(win32_error::kFileNotFound);
  if (IsDriveRootPath(host)) return FailWith(win32_error::kAccessDenied);
  if (Status s = OpenFolder(host, &entry); Failed(s)) return s;
  struct stat st{};
  if (!posix::StatEntry(entry, &st)) return LastErrorStatus();
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder is removed like a junction: the link goes, the target stays.
    if ((posix::AttributesOfHost(host.path, st) & kAttrDirectory) == 0) return FailWith(win32_error::kDirectory);
    if (unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0) return FailFromErrno();
    return kOk;
  }
  if (!S_ISDIR(st.st_mode)) return FailWith(win32_error::kDirectory);
  if (unlinkat(entry.folder.get(), entry.name.c_str(), AT_REMOVEDIR) != 0) {
    return FailFromErrno(posix::ErrnoContext::kDirectory);
  }
  return kOk;
}

}  // namespace nox::sys
