// Shared by the win32 half of the platform layer: turning the thread's last error into a
// Status, and closing kernel handles when they leave scope.
#pragma once

#include <windows.h>

#include "sys/status.h"

namespace nox::sys::win32 {

// The status of a call that just failed. A failure that left no error still fails.
inline Status LastErrorStatus() {
  const DWORD error = ::GetLastError();
  return error == ERROR_SUCCESS ? kFail : StatusFromWin32(error);
}

// Fails with `error`, leaving it as the last error too, so both ways of asking agree.
inline Status FailWith(DWORD error) {
  ::SetLastError(error);
  return StatusFromWin32(error);
}

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~UniqueHandle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      UniqueHandle old(handle_);
      handle_ = other.handle_;
      other.handle_ = nullptr;
    }
    return *this;
  }

  HANDLE get() const { return handle_; }
  // Hands the handle over to the caller, who closes it.
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace nox::sys::win32
