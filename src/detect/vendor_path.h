// Paths inside the maker's own software folders. Threats removed there are not written to the
// removal log, which is the user's record of what happened to their own files.
#pragma once

#include <string_view>

namespace nox {

// True when `path` contains "\vardenic\" or "\corvane", compared without regard to case.
bool IsVendorPath(std::wstring_view path);

}  // namespace nox
