// The \\?\ form of drive paths. Through it, names that plain Windows paths turn into devices
// ("con", "aux") or silently trim (trailing dots and spaces), and paths of 260 characters or
// more, reach the file system as they stand: that is how immunisation folders are made,
// worm-made folders removed, and every entry a walk lists reached.
#pragma once

#include <string>
#include <string_view>

namespace nox {

// A drive path resolved as Windows resolves the plain path ('/' and '\' separate, '.' and '..'
// resolved, trailing dots and spaces dropped), then prefixed with \\?\. A path already in that
// form, or that is no drive path, comes back unchanged.
std::wstring VerbatimPath(std::wstring_view path);

// The path that reaches an entry a listing found: `listed` is a drive path spelt with
// backslashes ("E:\a\b") whose names are exactly as listed. It stays plain where the plain
// form reaches exactly that entry, so that the log and the report show the path the user
// knows; otherwise it gets the \\?\ prefix, with nothing resolved. A path already in that
// form, or that is no drive path, comes back unchanged.
std::wstring ReachablePath(std::wstring_view listed);

}  // namespace nox
