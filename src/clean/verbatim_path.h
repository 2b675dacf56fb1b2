// The \\?\ form of drive paths. Through it, names that plain Windows paths turn into devices
// ("con", "aux") or silently trim (trailing dots and spaces) reach the file system as names,
// which is how immunisation folders are made and worm-made folders removed.
#pragma once

#include <string>
#include <string_view>

namespace nox {

// A drive path resolved as Windows resolves the plain path ('/' and '\' separate, '.' and '..'
// resolved, trailing dots and spaces dropped), then prefixed with \\?\. A path already in that
// form, or that is no drive path, comes back unchanged.
std::wstring VerbatimPath(std::wstring_view path);

}  // namespace nox
