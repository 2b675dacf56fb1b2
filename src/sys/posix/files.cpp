// File: an open file descriptor behind the Windows-style open dispositions.
#include "sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"
#include "sys/posix/open_beneath.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys {
namespace {

int OpenFlags(FileAccess access, FileDisposition disposition) {
  int flags = access == FileAccess::kRead ? O_RDONLY : access == FileAccess::kWrite ? O_WRONLY : O_RDWR;
  switch (disposition) {
    case FileDisposition::kOpenExisting: break;
    case FileDisposition::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileDisposition::kOpenAlways: flags |= O_CREAT; break;
    case FileDisposition::kCreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  return flags;
}

// The general open: the path resolved as Windows would (any case, links that stay inside the
// drive), with the errors a caller expects. -1 on failure, the last error set.
int OpenResolved(const std::wstring& path, FileAccess access, FileDisposition disposition) {
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return -1;
  if (host.exists) {
    if (S_ISDIR(host.status.st_mode)) {
      SetLastError(win32_error::kAccessDenied);
      return -1;
    }
    if (disposition == FileDisposition::kCreateNew) {
      SetLastError(win32_error::kFileExists);
      return -1;
    }
    // Windows refuses to write to a read-only file even for an administrator.
    if (access != FileAccess::kRead && !S_ISLNK(host.status.st_mode) &&
        (posix::AttributesOfHost(host.path, host.status) & kAttrReadOnly) != 0) {
      SetLastError(win32_error::kAccessDenied);
      return -1;
    }
  } else if (disposition == FileDisposition::kOpenExisting) {
    SetLastError(win32_error::kFileNotFound);
    return -1;
  }
  if (access == FileAccess::kRead && disposition == FileDisposition::kOpenExisting) {
    return posix::OpenHostFile(host, OpenFlags(access, disposition));
  }
  // Writing or creating is a change: through the folder opened beneath the drive's root, and
  // never through a link at the file itself.
  posix::FolderForChange entry;
  if (!posix::OpenFolderForChange(host, &entry)) return -1;
  posix::UniqueFd fd;
  do {
    fd.Reset(openat(entry.folder.get(), entry.name.c_str(), OpenFlags(access, disposition) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0666));
  } while (!fd.valid() && errno == EINTR);
  if (!fd.valid()) {
    if (errno == ELOOP) {
      SetLastError(win32_error::kAccessDenied);
    } else {
      posix::SetLastErrorFromErrno();
    }
    return -1;
  }
  struct stat st{};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(win32_error::kAccessDenied);
    return -1;
  }
  return fd.Release();
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

// Share modes have no counterpart on Linux and are not enforced.
File File::Open(const std::wstring& path, FileAccess access, std::uint32_t /*share*/, FileDisposition disposition) {
  File file;
  if (CheckFault(FaultOp::kOpenFile)) return file;
  int fd = -1;
  if (access == FileAccess::kRead && disposition == FileDisposition::kOpenExisting) {
    fd = posix::OpenExistingBeneathDrive(path, nullptr);
  }
  if (fd < 0) fd = OpenResolved(path, access, disposition);
  if (fd >= 0) file.handle_ = fd;
  return file;
}

File File::OpenToRead(const std::wstring& path, std::uint32_t /*share*/, std::uint64_t* size) {
  *size = 0;
  File file;
  if (CheckFault(FaultOp::kOpenFile)) return file;
  int fd = posix::OpenExistingBeneathDrive(path, size);
  const bool sized = fd >= 0;
  if (!sized) fd = OpenResolved(path, FileAccess::kRead, FileDisposition::kOpenExisting);
  if (fd < 0) return file;
  file.handle_ = fd;
  if (!sized && Failed(file.Size(size))) file.Close();
  return file;
}

Status File::Read(void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kReadFile)) return StatusFromWin32(LastError());
  ssize_t n;
  do {
    n = ::read(static_cast<int>(handle_), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return posix::FailFromErrno();
  *read = static_cast<std::size_t>(n);
  return kOk;
}

Status File::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (CheckFault(FaultOp::kWriteFile)) return StatusFromWin32(LastError());
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return posix::FailFromErrno();
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return kOk;
}

Status File::Seek(std::uint64_t offset) {
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return posix::FailFromErrno();
  return kOk;
}

Status File::SeekToEnd() {
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (lseek(static_cast<int>(handle_), 0, SEEK_END) < 0) return posix::FailFromErrno();
  return kOk;
}

Status File::Size(std::uint64_t* size) const {
  struct stat st{};
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (fstat(static_cast<int>(handle_), &st) != 0) return posix::FailFromErrno();
  *size = static_cast<std::uint64_t>(st.st_size);
  return kOk;
}

bool File::HasOtherNames() const {
  struct stat st{};
  return IsOpen() && fstat(static_cast<int>(handle_), &st) == 0 && posix::HasOtherNames(st);
}

Status File::Flush() {
  if (!IsOpen()) return posix::FailWith(win32_error::kInvalidHandle);
  if (fsync(static_cast<int>(handle_)) != 0 && errno != EINVAL) return posix::FailFromErrno();
  return kOk;
}

void File::Close() {
  if (IsOpen()) {
    ::close(static_cast<int>(handle_));
    handle_ = kInvalid;
  }
}

}  // namespace nox::sys
