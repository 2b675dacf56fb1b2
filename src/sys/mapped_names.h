// Names no Windows name may hold, as the program carries them: a control character (1-31) or
// one of < > : " | ? * \ in a name found on a drive stands as the private-use character
// U+F000 plus that character, the form Linux's NTFS driver and Cygwin give such names. The
// name then reaches the engine like any other, and the platform maps it back to the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nox {

inline constexpr std::uint32_t kMappedNameBase = 0xF000;

// Whether the character `c` (below 0x80) is one a name found on a drive carries mapped. Inline:
// the host-name conversion asks it of every byte of every name a listing gives.
constexpr bool NeedsNameMapping(std::uint32_t c) {
  switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*': case '\\': return true;
    default: return c >= 1 && c < 0x20;
  }
}
// Whether `c` is the mapped form of such a character.
constexpr bool IsMappedNameChar(std::uint32_t c) {
  return c > kMappedNameBase && c < kMappedNameBase + 0x80 && NeedsNameMapping(c - kMappedNameBase);
}

// `path` as people read it in the log and the report: each mapped character as the character
// it stands for, except a control character or a backslash (which would read as a separator),
// written as a backslash, 'x' and two lower-case hexadecimal digits.
std::wstring ReadablePath(std::wstring_view path);

}  // namespace nox
