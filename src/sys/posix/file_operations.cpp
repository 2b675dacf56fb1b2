// Deleting, copying and moving files and making and removing folders, with the refusals
// Windows makes (read-only files, folders where a file is expected, replacing without leave).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "sys/posix/unique_fd.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"

namespace nox::sys {
namespace {

using posix::FailFromErrno;
using posix::FailWith;
using posix::HostPath;

constexpr std::uint32_t kNotSameDevice = 17;  // ERROR_NOT_SAME_DEVICE

Status Resolve(const std::wstring& path, HostPath* host) {
  return posix::ResolveHostPath(path, host) ? kOk : StatusFromWin32(LastError());
}

bool IsDriveRootPath(const HostPath& host) { return host.path == host.drive.root; }

bool IsReadOnlyFile(const HostPath& host) {
  return S_ISREG(host.status.st_mode) && (posix::AttributesOfHost(host.path, host.status) & kAttrReadOnly) != 0;
}

Status CopyContent(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n == 0) return kOk;
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return FailFromErrno();
      }
      done += w;
    }
  }
}

// Copies content, permissions, DOS attributes and modification time, as CopyFile does.
Status CopyHostFile(const HostPath& from, const HostPath& to, bool fail_if_exists) {
  posix::UniqueFd in(posix::OpenHostFile(from, O_RDONLY));
  if (in.get() < 0) return StatusFromWin32(LastError());
  struct stat source{};
  if (fstat(in.get(), &source) != 0) return FailFromErrno();
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | (fail_if_exists ? O_EXCL : 0);
  posix::UniqueFd out(posix::OpenHostFile(to, flags, source.st_mode & 0777));
  if (out.get() < 0) return StatusFromWin32(LastError());
  Status status = CopyContent(in.get(), out.get());
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (Succeeded(status) && futimens(out.get(), times) != 0) status = FailFromErrno();
  if (Failed(status)) {
    unlink(to.path.c_str());
    return status;
  }
  struct stat copied{};
  if (fstat(out.get(), &copied) == 0) {
    // A file system without an attribute store still gets the data; the flags are best effort.
    posix::SetAttributesOfHost(to.path, copied, posix::AttributesOfHost(from.path, from.status));
  }
  return kOk;
}

// Without leave to replace, an entry that appears after the check still is not overwritten.
int RenameHost(const std::string& from, const std::string& to, bool replace_existing) {
  if (!replace_existing) {
    const int result = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result == 0 || errno != EINVAL) return result;
  }
  return rename(from.c_str(), to.c_str());
}

}  // namespace

Status RemoveFile(const std::wstring& path) {
  if (CheckFault(FaultOp::kDeleteFile)) return StatusFromWin32(LastError());
  HostPath host;
  if (Status s = Resolve(path, &host); Failed(s)) return s;
  if (!host.exists) return FailWith(win32_error::kFileNotFound);
  if (S_ISDIR(host.status.st_mode) || IsReadOnlyFile(host)) return FailWith(win32_error::kAccessDenied);
  if (unlink(host.path.c_str()) != 0) return FailFromErrno();
  return kOk;
}

Status CopyFileTo(const std::wstring& from, const std::wstring& to, bool fail_if_exists) {
  if (CheckFault(FaultOp::kCopyFile)) return StatusFromWin32(LastError());
  HostPath source, target;
  if (Status s = Resolve(from, &source); Failed(s)) return s;
  if (!source.exists) return FailWith(win32_error::kFileNotFound);
  if (S_ISDIR(source.status.st_mode)) return FailWith(win32_error::kAccessDenied);
  if (Status s = Resolve(to, &target); Failed(s)) return s;
  if (target.exists) {
    if (fail_if_exists) return FailWith(win32_error::kFileExists);
    if (S_ISDIR(target.status.st_mode) || IsReadOnlyFile(target)) return FailWith(win32_error::kAccessDenied);
    if (target.status.st_dev == source.status.st_dev && target.status.st_ino == source.status.st_ino) {
      return FailWith(win32_error::kSharingViolation);
    }
  }
  return CopyHostFile(source, target, fail_if_exists);
}

Status MoveFileTo(const std::wstring& from, const std::wstring& to, bool replace_existing) {
  if (CheckFault(FaultOp::kMoveFile)) return StatusFromWin32(LastError());
  HostPath source, target;
  if (Status s = Resolve(from, &source); Failed(s)) return s;
  if (!source.exists) return FailWith(win32_error::kFileNotFound);
  if (IsDriveRootPath(source)) return FailWith(win32_error::kAccessDenied);
  if (Status s = Resolve(to, &target); Failed(s)) return s;
  if (target.exists) {
    if (target.status.st_dev == source.status.st_dev && target.status.st_ino == source.status.st_ino) {
      // Same entry under another case: a rename to the spelling given.
      DrivePath parsed;
      ParseDrivePath(to, &parsed);
      target.path = target.path.substr(0, target.path.rfind('/') + 1) + posix::HostNameOf(parsed.components.back());
    } else if (!replace_existing) {
      return FailWith(win32_error::kAlreadyExists);
    } else if (S_ISDIR(target.status.st_mode) || S_ISDIR(source.status.st_mode)) {
      return FailWith(win32_error::kAccessDenied);
    }
  }
  if (RenameHost(source.path, target.path, replace_existing) == 0) return kOk;
  if (errno != EXDEV) return FailFromErrno(posix::ErrnoContext::kDirectory);
  // Another volume: files are copied and the original removed, as MoveFile does.
  if (!S_ISREG(source.status.st_mode)) return FailWith(kNotSameDevice);
  if (Status s = CopyHostFile(source, target, false); Failed(s)) return s;
  if (unlink(source.path.c_str()) != 0) return FailFromErrno();
  return kOk;
}

Status MakeDirectory(const std::wstring& path) {
  if (CheckFault(FaultOp::kCreateDirectory)) return StatusFromWin32(LastError());
  HostPath host;
  if (Status s = Resolve(path, &host); Failed(s)) return s;
  if (host.exists) return FailWith(win32_error::kAlreadyExists);
  if (mkdir(host.path.c_str(), 0777) != 0) return FailFromErrno(posix::ErrnoContext::kDirectory);
  return kOk;
}

Status RemoveEmptyDirectory(const std::wstring& path) {
  if (CheckFault(FaultOp::kRemoveDirectory)) return StatusFromWin32(LastError());
  HostPath host;
  if (Status s = Resolve(path, &host); Failed(s)) return s;
  if (!host.exists) return FailWith(win32_error::kFileNotFound);
  if (IsDriveRootPath(host)) return FailWith(win32_error::kAccessDenied);
  if (S_ISLNK(host.status.st_mode)) {
    // A link to a folder is removed like a junction: the link goes, the target stays.
    if ((posix::AttributesOfHost(host.path, host.status) & kAttrDirectory) == 0) return FailWith(win32_error::kDirectory);
    if (unlink(host.path.c_str()) != 0) return FailFromErrno();
    return kOk;
  }
  if (!S_ISDIR(host.status.st_mode)) return FailWith(win32_error::kDirectory);
  if (rmdir(host.path.c_str()) != 0) return FailFromErrno(posix::ErrnoContext::kDirectory);
  return kOk;
}

}  // namespace nox::sys
