#include "sys/posix/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sys/last_error.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys::posix {
namespace {

// Writes all of `size` bytes at `offset`.
Status WriteAt(int to, const char* data, std::size_t size, off_t offset) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t w = pwrite(to, data + done, size - done, offset + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    done += static_cast<std::size_t>(w);
  }
  return kOk;
}

// Copies the bytes of [begin, end), up to the end of the file should it shrink meanwhile.
Status CopyRange(int from, int to, off_t begin, off_t end) {
  char buffer[64 * 1024];
  for (off_t offset = begin; offset < end;) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(end - offset, static_cast<off_t>(sizeof buffer)));
    const ssize_t n = pread(from, buffer, want, offset);
    if (n == 0) return kOk;
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    if (Status s = WriteAt(to, buffer, static_cast<std::size_t>(n), offset); Failed(s)) return s;
    offset += n;
  }
  return kOk;
}

// Copies only the data of a file with holes (a sparse file of many gigabytes may hold a few
// kilobytes), leaving holes where it has them, and gives the copy the whole length. A file
// system that cannot tell holes shows the whole file as data.
Status CopyContent(int from, int to) {
  const off_t end = lseek(from, 0, SEEK_END);
  if (end < 0) return FailFromErrno();
  for (off_t offset = 0; offset < end;) {
    off_t data = lseek(from, offset, SEEK_DATA);
    off_t hole = end;
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole up to the end
      if (errno != EINVAL && errno != EOPNOTSUPP) return FailFromErrno();
      data = offset;
    } else {
      hole = lseek(from, data, SEEK_HOLE);
      if (hole < 0 || hole > end) hole = end;
    }
    if (data >= end) break;
    if (Status s = CopyRange(from, to, data, hole); Failed(s)) return s;
    offset = hole;
  }
  return ftruncate(to, end) == 0 ? kOk : FailFromErrno();
}

}  // namespace

Status CopyOpenFile(int from, const struct stat& from_status, const FolderForChange& to, bool exclusive) {
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (exclusive ? O_EXCL : 0);
  UniqueFd out;
  do {
    out.Reset(openat(to.folder.get(), to.name.c_str(), flags, from_status.st_mode & 0777));
  } while (!out.valid() && errno == EINTR);
  if (!out.valid()) return errno == ELOOP ? FailWith(win32_error::kAccessDenied) : FailFromErrno();
  struct stat copied{};
  Status status = fstat(out.get(), &copied) == 0 ? kOk : FailFromErrno();
  // A pipe or device put where the copy goes is never written to.
  if (Succeeded(status) && !S_ISREG(copied.st_mode)) return FailWith(win32_error::kAccessDenied);
  if (Succeeded(status)) status = CopyContent(from, out.get());
  const struct timespec times[2] = {from_status.st_atim, from_status.st_mtim};
  if (Succeeded(status) && futimens(out.get(), times) != 0) status = FailFromErrno();
  if (Failed(status)) {
    const std::uint32_t error = LastError();
    unlinkat(to.folder.get(), to.name.c_str(), 0);
    return FailWith(error);
  }
  // A file system without an attribute store still gets the data; the flags are best effort.
  if (fstat(out.get(), &copied) == 0) static_cast<void>(SetAttributesOfOpenFile(out.get(), copied, AttributesOfOpenFile(from, from_status)));
  return kOk;
}

}  // namespace nox::sys::posix
