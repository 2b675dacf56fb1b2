// errno to Win32 error numbers, so that the engine sees the same failures on both platforms.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox::sys::posix {

enum class ErrnoContext {
  kFile,       // the call was about a file
  kDirectory,  // the call made or removed a folder
};

std::uint32_t Win32ErrorFromErrno(int error, ErrnoContext context = ErrnoContext::kFile);
// Maps errno (as it stands) into LastError() and returns the matching failure status.
Status FailFromErrno(ErrnoContext context = ErrnoContext::kFile);
// Maps errno (as it stands) into LastError(), for a caller that reports failure otherwise.
void SetLastErrorFromErrno(ErrnoContext context = ErrnoContext::kFile);
// Sets LastError() to `error` and returns the matching status.
Status FailWith(std::uint32_t error);

}  // namespace nox::sys::posix
