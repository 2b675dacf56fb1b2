// Windows path rules, as portable code so that both platforms and the Linux tests share them:
// drive roots, normalisation of drive paths, case-insensitive comparison, the 260-character
// limit, reserved device names and FindFirstFile wildcards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nox {

inline constexpr std::size_t kMaxPath = 260;  // MAX_PATH, terminator included
// The longest name a drive's file systems hold, and the longest path Windows reaches at all
// (through the \\?\ form, prefix included).
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxVerbatimPath = 32767;

// Upper-cases one character the way Windows compares names without regard to case
// (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic, full-width Latin).
wchar_t FoldCase(wchar_t c);
int CompareNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
// Case-insensitive substring search (StrStrIW); npos when absent.
std::size_t FindNoCase(std::wstring_view haystack, std::wstring_view needle);
std::wstring ToUpperCase(std::wstring_view text);

inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "E:\" style root: a letter, a colon and a separator, nothing else.
bool IsDriveRoot(std::wstring_view path);
// Upper-case drive letter of "E:..." paths (with or without a \\?\ prefix), or 0.
wchar_t DriveLetterOf(std::wstring_view path);

// A drive path split into its drive letter and its components, resolved as Windows
// resolves it: '/' and '\' both separate, '.' and '..' are resolved and never climb above
// the root, and trailing dots and spaces of each component are dropped unless the path
// starts with \\?\ (then the components are kept as they stand).
struct DrivePath {
  wchar_t drive = 0;                     // upper-case letter
  std::vector<std::wstring> components;  // never "." or ".."; empty for the root
};
// False for anything that is not an absolute drive path (relative, UNC, device paths).
bool ParseDrivePath(std::wstring_view path, DrivePath* out);
// The canonical spelling: "E:\" for the root, else "E:\a\b".
std::wstring FormatDrivePath(const DrivePath& path);

// Whether `name` holds a character that no Windows file name may hold: a control character
// or one of < > : " | ? *.
bool HoldsForbiddenNameChar(std::wstring_view name);

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an extension ("con.txt"), in any case.
bool IsReservedDeviceName(std::wstring_view component);

// Whether the plain drive path `path` surely reaches the entry it spells, exactly as spelt:
// shorter than 260 characters, and no component ending in a dot or a space (the plain form
// drops them) or naming a device (as the last component the path would be the device; a
// folder of such a name is left to the \\?\ form too, so that listing it never depends on
// how a layer reads a folder's name). Other entries only the \\?\ form reaches.
bool PlainPathReaches(std::wstring_view path);

// The \\?\ form of a plain full drive path ("E:\a\b") whose names are already as found on the
// disk, so that the prefix alone makes it exact; any other path comes back unchanged.
std::wstring ExactVerbatimPath(std::wstring_view path);
// `path` without its \\?\ prefix: the plain form in which people read paths and the system
// names process images.
std::wstring_view PlainFormOf(std::wstring_view path);

// The last component of a path, and everything before its last separator.
std::wstring_view FileNamePart(std::wstring_view path);
std::wstring_view ParentPart(std::wstring_view path);
// Joins with exactly one backslash between the parts.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);

// FindFirstFile pattern match ('*' any run, '?' one character), without regard to case.
// "*.*" and "*" match every name.
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern);

}  // namespace nox
