// Opening an entry's folder beneath its drive's root: openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS, or one O_NOFOLLOW step per component where the kernel lacks openat2 or
// the path is too long for it.
#include "sys/posix/folder_for_change.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "sys/last_error.h"
#include "sys/status.h"
#include "sys/posix/errno_map.h"

namespace nox::sys::posix {
namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A step that is a link (ELOOP, or ENOTDIR for a link where a folder must be) or that leaves
// the root (EXDEV) is a refusal, not a missing folder.
bool FailStep() {
  if (errno == ELOOP || errno == EXDEV || errno == ENOTDIR) {
    SetLastError(win32_error::kAccessDenied);
  } else {
    SetLastErrorFromErrno();
  }
  return false;
}

int OpenBeneath(int root, const std::string& relative) {
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd;
  do {
    fd = static_cast<int>(syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Kernels before 5.6, and paths of PATH_MAX bytes or more: each component opened from the
// previous one, never following a link.
// The relative path comes from a resolution and holds no "." or ".." component.
int OpenStepByStep(int root, std::string_view relative) {
  UniqueFd current(fcntl(root, F_DUPFD_CLOEXEC, 0));
  while (current.valid() && !relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string component(relative.substr(0, slash));
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (component == "..") {
      errno = EXDEV;
      return -1;
    }
    current.Reset(openat(current.get(), component.c_str(), kFolderFlags | O_NOFOLLOW));
  }
  return current.Release();
}

}  // namespace

bool OpenFolderForChange(const HostPath& host, FolderForChange* out) {
  const std::string& root = host.drive.root;
  if (!IsInsideDrive(host.drive, host.path)) {
    SetLastError(win32_error::kAccessDenied);
    return false;
  }
  UniqueFd root_fd(open(root.c_str(), kFolderFlags));
  if (!root_fd.valid()) return FailStep();
  if (host.path == root) {
    out->folder = std::move(root_fd);
    out->name = ".";
    return true;
  }
  const std::string relative = host.path.substr(root == "/" ? 1 : root.size() + 1);
  const std::size_t slash = relative.rfind('/');
  out->name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (slash == std::string::npos) {
    out->folder = std::move(root_fd);
    return true;
  }
  const std::string parent = relative.substr(0, slash);
  int fd = OpenBeneath(root_fd.get(), parent);
  // A folder deeper than one call reaches (PATH_MAX) is reached in steps all the same: a
  // drive's depth is limited only by the drive.
  if (fd < 0 && (errno == ENOSYS || errno == ENAMETOOLONG)) fd = OpenStepByStep(root_fd.get(), parent);
  if (fd < 0) return FailStep();
  out->folder.Reset(fd);
  return true;
}

bool StatEntry(const FolderForChange& entry, struct stat* status) {
  if (fstatat(entry.folder.get(), entry.name.c_str(), status, AT_SYMLINK_NOFOLLOW) == 0) return true;
  SetLastErrorFromErrno();
  return false;
}

int OpenEntry(const FolderForChange& entry, bool folder_too) {
  // Asked before the open, so that no device or pipe is ever opened; asked again after it,
  // for an entry swapped in between.
  const auto acceptable = [folder_too](const struct stat& st) {
    return S_ISREG(st.st_mode) || (folder_too && S_ISDIR(st.st_mode));
  };
  struct stat before{};
  if (!StatEntry(entry, &before)) return -1;
  if (!acceptable(before)) {
    SetLastError(win32_error::kAccessDenied);
    return -1;
  }
  UniqueFd opened;
  do {
    opened.Reset(openat(entry.folder.get(), entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  } while (!opened.valid() && errno == EINTR);
  if (!opened.valid()) {
    if (errno == ELOOP || errno == ENXIO) {
      SetLastError(win32_error::kAccessDenied);
    } else {
      SetLastErrorFromErrno();
    }
    return -1;
  }
  struct stat after{};
  if (fstat(opened.get(), &after) != 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  if (!acceptable(after) || after.st_ino != before.st_ino || after.st_dev != before.st_dev) {
    SetLastError(win32_error::kAccessDenied);
    return -1;
  }
  return opened.Release();
}

}  // namespace nox::sys::posix
