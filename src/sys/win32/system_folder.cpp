// The system folder (System32 of the running Windows).
#include <windows.h>

#include "sys/system_paths.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status GetSystemFolder(std::wstring* path) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD length = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
  if (length >= buffer.size()) {
    // Too small: the call gave the size it needs, terminator included.
    buffer.assign(length + 1, L'\0');
    length = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) return win32::FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  if (length == 0) return win32::LastErrorStatus();
  buffer.resize(length);
  *path = std::move(buffer);
  return kOk;
}

}  // namespace nox::sys
