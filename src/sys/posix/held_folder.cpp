// HeldFolder on Linux: the folder opened once beneath its drive's root with no link on the
// way, then every entry made, renamed and removed relative to its descriptor by its exact
// name, which no reading of the folder precedes.
#include "sys/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/file_time.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys {
namespace {

// Narrows the stored handle back to the int the system calls take; -1, the mark of a closed
// folder, stays -1.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Reads the error the last failed call left in LastError(), so nothing that may set it again can
// come between the failure and this call.
Status LastErrorStatus() { return StatusFromWin32(LastError()); }

}  // namespace

// Descriptor 0 is a valid one, hence the test against zero inclusive; only -1 means nothing is
// held.
HeldFolder::~HeldFolder() {
  if (folder_ >= 0) close(Fd(folder_));
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : path_(std::move(other.path_)), folder_(std::exchange(other.folder_, -1)) {
  // A moved-from string may hold anything, so it is emptied to match the closed state.
  other.path_.clear();
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  // Without this test a self-move would close the descriptor and then store its stale number
  // again.
  if (this != &other) {
    if (folder_ >= 0) close(Fd(folder_));
    path_ = std::exchange(other.path_, {});
    folder_ = std::exchange(other.folder_, -1);
  }
  return *this;
}

// The old folder in `out` is closed before anything can fail, and the new descriptor and path are
// stored only at the end: after a failure `out` is closed, never half set.
Status HeldFolder::Open(const std::wstring& path, HeldFolder* out) {
  *out = HeldFolder();
  if (CheckFault(FaultOp::kOpenFile)) return LastErrorStatus();
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return LastErrorStatus();
  // Resolution succeeds even when the last component is missing, so its absence has to be turned
  // into an error here.
  if (!host.exists) return posix::FailWith(win32_error::kPathNotFound);
  // lstat: a link to a folder is no folder here.
  if (!S_ISDIR(host.status.st_mode)) return posix::FailWith(win32_error::kAccessDenied);
  posix::FolderForChange entry;
  if (!posix::OpenFolderForChange(host, &entry)) return LastErrorStatus();
  int fd;
  do {
    fd = openat(entry.folder.get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // The entry may have been swapped for a link or a file since the lstat. O_NOFOLLOW and
  // O_DIRECTORY then make openat fail with ELOOP or ENOTDIR, which gives the same kAccessDenied as
  // the check above.
  if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? posix::FailWith(win32_error::kAccessDenied) : posix::FailFromErrno();
  out->folder_ = fd;
  out->path_ = path;
  return kOk;
}

// Whatever `file` held is closed first, so it stays closed on every failure.
Status HeldFolder::CreateNew(const std::wstring& name, File* file) const {
  file->Close();
  if (CheckFault(FaultOp::kOpenFile)) return LastErrorStatus();
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (!IsEntryName(name)) return posix::FailWith(win32_error::kInvalidName);
  const std::string host_name = posix::HostNameOf(name);
  posix::UniqueFd fd;
  // A backup is a threat's copy: only its owner reads it, and nobody may start it.
  do {
    // O_EXCL makes the call fail if the name is taken, even by a dangling link, so an existing
    // entry is never opened or truncated.
    fd.Reset(openat(Fd(folder_), host_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  } while (!fd.valid() && errno == EINTR);
  if (!fd.valid()) return posix::FailFromErrno();
  // Ownership passes to `file`; without Release the descriptor would be closed on return.
  file->handle_ = fd.Release();
  return kOk;
}

Status HeldFolder::Rename(const std::wstring& from, const std::wstring& to) const {
  if (CheckFault(FaultOp::kMoveFile)) return LastErrorStatus();
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (!IsEntryName(from) || !IsEntryName(to)) return posix::FailWith(win32_error::kInvalidName);
  // Both names are relative to the one descriptor, so the entry cannot leave the folder. An
  // existing file named `to` is replaced in one step.
  if (renameat(Fd(folder_), posix::HostNameOf(from).c_str(), Fd(folder_), posix::HostNameOf(to).c_str()) != 0) {
    return posix::FailFromErrno();
  }
  return kOk;
}

Status HeldFolder::Remove(const std::wstring& name) const {
  if (CheckFault(FaultOp::kDeleteFile)) return LastErrorStatus();
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (!IsEntryName(name)) return posix::FailWith(win32_error::kInvalidName);
  // With flags 0 a link is removed itself, not its target, and a folder is refused.
  if (unlinkat(Fd(folder_), posix::HostNameOf(name).c_str(), 0) != 0) return posix::FailFromErrno();
  return kOk;
}

Status HeldFolder::ModifiedTime(const std::wstring& name, std::uint64_t* filetime) const {
  if (CheckFault(FaultOp::kGetAttributes)) return LastErrorStatus();
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (!IsEntryName(name)) return posix::FailWith(win32_error::kInvalidName);
  struct stat st{};
  if (fstatat(Fd(folder_), posix::HostNameOf(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return posix::FailFromErrno();
  // The stat succeeded, so errno holds no reason for a failed conversion and a fixed error is
  // given.
  if (!posix::FileTimeOf(st.st_mtim, filetime)) return posix::FailWith(win32_error::kInvalidParameter);
  return kOk;
}

Status HeldFolder::FreeSpace(std::uint64_t* free_bytes, std::uint64_t* total_bytes) const {
  if (CheckFault(FaultOp::kGetAttributes)) return LastErrorStatus();
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  struct statvfs vfs{};
  if (fstatvfs(Fd(folder_), &vfs) != 0) return posix::FailFromErrno();
  // Block counts are in units of f_frsize; f_bsize stands in when that is zero. With f_bavail 1000
  // and f_frsize 4096 the free space is 4096000 bytes. The counts are widened before multiplying,
  // so a narrower count type cannot overflow.
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // What an unprivileged writer may use, as Windows counts it for the caller.
  *free_bytes = static_cast<std::uint64_t>(vfs.f_bavail) * unit;
  *total_bytes = static_cast<std::uint64_t>(vfs.f_blocks) * unit;
  return kOk;
}

}  // namespace nox::sys
