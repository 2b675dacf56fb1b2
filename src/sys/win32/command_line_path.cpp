// Command-line file names on Windows: GetFullPathNameW against the current folder.
#include <windows.h>

#include <vector>

#include "sys/system_paths.h"

namespace nox::sys {

Status ResolveCommandLinePath(const std::wstring& argument, std::wstring* path) {
  DWORD needed = GetFullPathNameW(argument.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return StatusFromWin32(GetLastError());
  std::vector<wchar_t> buffer(needed + 1);
  DWORD length = GetFullPathNameW(argument.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length == 0 || length >= buffer.size()) return StatusFromWin32(GetLastError());
  path->assign(buffer.data(), length);
  return kOk;
}

}  // namespace nox::sys
