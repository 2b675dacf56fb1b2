// The text of INI files (autorun.inf and the like) as the system's profile functions read it,
// written as portable code for the platforms that have no such functions. The files come from
// drives a worm has written to: any bytes must give some text and some answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nox::sys {

// The longest value handed back, as by a 260-character buffer with its terminator.
inline constexpr std::size_t kProfileValueLimit = 259;

// UTF-16LE after its byte-order mark, UTF-8 after its mark or when the bytes are valid UTF-8,
// else the ANSI code page.
std::wstring DecodeIniText(std::span<const std::uint8_t> bytes);

// The value of the first `key` in a section named `section`, both compared without regard to
// case and trimmed of white space, as are values. Lines that start with ';' are comments;
// matching quotes around a value are dropped; a value ends at a zero character and is cut to
// kProfileValueLimit characters. Empty when there is no such key.
std::wstring FindIniValue(std::wstring_view text, std::wstring_view section, std::wstring_view key);

}  // namespace nox::sys
