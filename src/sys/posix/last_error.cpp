// The thread's last error in Win32 numbering, and the errno mapping behind it.
#include <cerrno>

#include "sys/last_error.h"
#include "sys/posix/errno_map.h"
#include "sys/status.h"

namespace nox::sys {
namespace {
// Each thread has its own code, which starts at 0 and is replaced only through SetLastError. A
// failed POSIX call leaves errno; Win32ErrorFromErrno turns that into a Win32 number, and FailWith
// stores the number and returns the matching Status. The two functions that take only a context
// read errno themselves, so they must run before another library call overwrites it.
thread_local std::uint32_t g_last_error = 0;
}  // namespace

std::uint32_t LastError() { return g_last_error; }
void SetLastError(std::uint32_t error) { g_last_error = error; }

namespace posix {

std::uint32_t Win32ErrorFromErrno(int error, ErrnoContext context) {
  namespace e = win32_error;
  switch (error) {
    case 0: return e::kSuccess;
    case ENOENT: return e::kFileNotFound;
    // The same errno differs by context: a folder operation gets kDirectory, any other gets
    // kPathNotFound.
    case ENOTDIR: return context == ErrnoContext::kDirectory ? e::kDirectory : e::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return e::kAccessDenied;  // CreateFile on a folder is refused this way
    case EEXIST: return context == ErrnoContext::kDirectory ? e::kAlreadyExists : e::kFileExists;
    case EBUSY:
    case ETXTBSY: return e::kSharingViolation;
    case ENOTEMPTY: return e::kDirNotEmpty;
    case ENOSPC:
    case EDQUOT: return e::kDiskFull;
    case ENAMETOOLONG: return e::kFilenameExcedRange;
    case EROFS: return e::kWriteProtect;
    case ENOMEM: return e::kNotEnoughMemory;
    case EBADF: return e::kInvalidHandle;
    case EINVAL: return e::kInvalidParameter;
    case EILSEQ: return e::kInvalidName;
    case ELOOP: return e::kCantResolveFilename;
    case EXDEV: return 17;  // ERROR_NOT_SAME_DEVICE
    case ENOTSUP: return e::kNotSupported;
    case EIO: return 1117;  // ERROR_IO_DEVICE
    // Errnos without a case, such as ESRCH or EINTR, all become 31, so a caller that must tell
    // them apart has to test errno before mapping.
    default: return 31;     // ERROR_GEN_FAILURE
  }
}

Status FailFromErrno(ErrnoContext context) { return FailWith(Win32ErrorFromErrno(errno, context)); }

void SetLastErrorFromErrno(ErrnoContext context) { SetLastError(Win32ErrorFromErrno(errno, context)); }

Status FailWith(std::uint32_t error) {
  SetLastError(error);
  return StatusFromWin32(error);
}

}  // namespace posix
}  // namespace nox::sys
