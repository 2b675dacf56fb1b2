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

// Whether the character `c` (below 0x80) is one a name found on a drive carries mapped.
bool NeedsNameMapping(std::uint32_t c);
// Whether `c` is the mapped form of such a character.
bool IsMappedNameChar(std::uint32_t c);

// `path` as people read it in the log and the report: each mapped character as the character
// it stands for, except a control character or a backslash (which would read as a separator),
// written as a backslash, 'x' and two lower-case hexadecimal digits.
std::wstring ReadablePath(std::wstring_view path);

}  // namespace nox
