#include "sys/change_refusals.h"

#include <windows.h>

#include "sys/path_rules.h"
#include "sys/win32/file_handles.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

bool IsOnReadOnlyMedium(const std::wstring& path) {
  const std::wstring plain(PlainFormOf(path));
  if (plain.size() < 3 || plain[1] != L':' || plain[2] != L'\\') return false;
  const std::wstring root = plain.substr(0, 3);
  DWORD flags = 0;
  return ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_READ_ONLY_VOLUME) != 0;
}

bool HasOtherNames(const std::wstring& path) {
  // Asking for the attributes only, the open takes no access the file could refuse.
  win32::UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, win32::kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file.get() != INVALID_HANDLE_VALUE && file.get() != nullptr && win32::HasOtherNames(file.get());
}

}  // namespace nox::sys
