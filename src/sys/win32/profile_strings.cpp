// Profile strings through kernel32.
#include "sys/profile_strings.h"

#include <windows.h>

#include "sys/path_rules.h"

namespace nox::sys {

Status ReadProfileString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                         std::wstring* value) {
  value->clear();
  if (path.find(L'\\') == std::wstring::npos) return kFalse;
  wchar_t buffer[kMaxPath] = {};
  ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, kMaxPath, path.c_str());
  *value = buffer;
  return value->empty() ? kFalse : kOk;
}

}  // namespace nox::sys
