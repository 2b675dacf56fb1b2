// The program's own path and the Windows and temporary folders.
#include "sys/system_paths.h"

#include <windows.h>

#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

// Calls that return the length they wrote, or the size they need (terminator included)
// when the buffer is too small.
template <typename Call>
Status ReadSizedString(Call call, std::wstring* out) {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return win32::LastErrorStatus();
    if (length < buffer.size()) {
      buffer.resize(length);
      *out = std::move(buffer);
      return kOk;
    }
    buffer.assign(length + 1, L'\0');
  }
  return win32::FailWith(ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace

Status GetProgramPath(std::wstring* path) {
  // GetModuleFileNameW truncates instead of reporting the size it needs, so the buffer
  // doubles until the name fits.
  std::wstring buffer(MAX_PATH + 1, L'\0');
  while (buffer.size() <= 0x8000) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return win32::LastErrorStatus();
    if (length < buffer.size()) {
      buffer.resize(length);
      *path = std::move(buffer);
      return kOk;
    }
    buffer.assign(buffer.size() * 2, L'\0');
  }
  return win32::FailWith(ERROR_INSUFFICIENT_BUFFER);
}

Status GetWindowsFolder(std::wstring* path) {
  return ReadSizedString([](wchar_t* buffer, DWORD size) { return ::GetWindowsDirectoryW(buffer, size); }, path);
}

Status GetTempFolder(std::wstring* path) {
  return ReadSizedString([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); }, path);
}

}  // namespace nox::sys
