// CheckedFile on Linux: the folder descriptor from folder_for_change.h and the file opened
// from it with O_NOFOLLOW; the deletion unlinks the name only while it still names the file.
#include "sys/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/last_error.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/file_copy.h"
#include "sys/posix/file_time.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"

namespace nox::sys {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

Status LastErrorStatus() { return StatusFromWin32(LastError()); }

}  // namespace

Status CheckedFile::Open(const std::wstring& path, CheckedFile* out, bool* denied_itself) {
  out->Close();
  if (denied_itself) *denied_itself = false;
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return LastErrorStatus();
  if (!host.exists) return posix::FailWith(win32_error::kFileNotFound);
  posix::FolderForChange entry;
  if (!posix::OpenFolderForChange(host, &entry)) return LastErrorStatus();
  const int file = CheckFault(FaultOp::kOpenFile) ? -1 : posix::OpenEntry(entry, false);
  if (file < 0) {
    const std::uint32_t error = LastError();
    // A link or anything but a regular file at the name is refused for what it is.
    struct stat st{};
    if (denied_itself && error == win32_error::kAccessDenied) {
      *denied_itself = posix::StatEntry(entry, &st) && S_ISREG(st.st_mode);
    }
    return posix::FailWith(error);
  }
  out->folder_ = entry.folder.Release();
  out->file_ = file;
  out->name_ = posix::WideNameOf(entry.name);
  return kOk;
}

std::uint32_t CheckedFile::Attributes() const {
  struct stat st{};
  if (!IsOpen() || fstat(Fd(file_), &st) != 0) return kInvalidAttributes;
  return posix::AttributesOfOpenFile(Fd(file_), st);
}

Status CheckedFile::SetAttributes(std::uint32_t attributes) {
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kSetAttributes)) return LastErrorStatus();
  struct stat st{};
  if (fstat(Fd(file_), &st) != 0) return posix::FailFromErrno();
  if (posix::HasOtherNames(st)) return posix::FailWith(win32_error::kAccessDenied);
  return posix::SetAttributesOfOpenFile(Fd(file_), st, attributes);
}

Status CheckedFile::Size(std::uint64_t* size) const {
  struct stat st{};
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (fstat(Fd(file_), &st) != 0) return posix::FailFromErrno();
  *size = static_cast<std::uint64_t>(st.st_size);
  return kOk;
}

Status CheckedFile::ModifiedTime(std::uint64_t* filetime) const {
  struct stat st{};
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (fstat(Fd(file_), &st) != 0) return posix::FailFromErrno();
  if (!posix::FileTimeOf(st.st_mtim, filetime)) return posix::FailWith(win32_error::kInvalidParameter);
  return kOk;
}

Status CheckedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kReadFile)) return LastErrorStatus();
  ssize_t n;
  do {
    n = pread(Fd(file_), buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return posix::FailFromErrno();
  *read = static_cast<std::size_t>(n);
  return kOk;
}

Status CheckedFile::CopyTo(const HeldFolder& folder, const std::wstring& name) {
  if (!IsOpen() || !folder.IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kCopyFile)) return LastErrorStatus();
  if (!HeldFolder::IsEntryName(name)) return posix::FailWith(win32_error::kInvalidName);
  posix::FolderForChange entry;
  entry.folder.Reset(fcntl(Fd(folder.folder_), F_DUPFD_CLOEXEC, 0));
  if (!entry.folder.valid()) return posix::FailFromErrno();
  entry.name = posix::HostNameOf(name);
  struct stat st{};
  if (fstat(Fd(file_), &st) != 0) return posix::FailFromErrno();
  // The copy is a threat's: its owner's alone to read, and never a program, whatever the
  // original's mode.
  st.st_mode = (st.st_mode & ~static_cast<mode_t>(07777)) | S_IRUSR | S_IWUSR;
  return posix::CopyOpenFile(Fd(file_), st, entry, true);
}

Status CheckedFile::Delete() {
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kDeleteFile)) return LastErrorStatus();
  const std::string name = posix::HostNameOf(name_);
  struct stat held{}, named{};
  if (fstat(Fd(file_), &held) != 0) return posix::FailFromErrno();
  if (fstatat(Fd(folder_), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return posix::FailFromErrno();
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return posix::FailWith(win32_error::kAccessDenied);
  // Windows refuses to delete a read-only file; the caller clears the bit first. A file with
  // other names keeps its bit, and only this name goes.
  if (!posix::HasOtherNames(held) && (posix::AttributesOfOpenFile(Fd(file_), held) & kAttrReadOnly) != 0) {
    return posix::FailWith(win32_error::kAccessDenied);
  }
  if (unlinkat(Fd(folder_), name.c_str(), 0) != 0) return posix::FailFromErrno();
  return kOk;
}

// Only this name goes, the bit left to the others (Delete).
bool CheckedFile::DeletionKeptByReadOnly() const { return false; }

void CheckedFile::Close() {
  if (file_ != kInvalid) close(Fd(std::exchange(file_, kInvalid)));
  if (folder_ != kInvalid) close(Fd(std::exchange(folder_, kInvalid)));
  name_.clear();
}

}  // namespace nox::sys
