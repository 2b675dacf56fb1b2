#include "sys/posix/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys/last_error.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys::posix {
namespace {

Status CopyContent(int from, int to) {
  if (lseek(from, 0, SEEK_SET) < 0) return FailFromErrno();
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
