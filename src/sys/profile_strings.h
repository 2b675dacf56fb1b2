// Values of INI files ("profile strings"): one key of one section of a file named by its full
// path, read the way GetPrivateProfileStringW reads it into a 260-character buffer.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// *value is the key's value, at most 259 characters, empty when the file, the section or the
// key is absent or unreadable. kOk for a non-empty value, else kFalse. A path without a folder
// is never looked up elsewhere (the system would search its own folder for it).
Status ReadProfileString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                         std::wstring* value);

}  // namespace nox::sys
