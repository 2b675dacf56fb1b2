// The two signature resources the program carries, as pure parsers over their bytes: the CRC
// set (TEXTTYPE 213: 8-character hexadecimal groups) and the scrambled known-path list
// (TEXTTYPE 216: hexadecimal bytes of key, check words and scrambled "name=value" lines).
// The bytes come from the executable, but a damaged or tampered file must not crash the
// scanner, so every parser is bounded by its input and accepts any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/status.h"

namespace nox {

inline constexpr int kCrcSetResourceId = 213;
inline constexpr int kKnownPathResourceId = 216;
inline constexpr wchar_t kSignatureResourceType[] = L"TEXTTYPE";

// Record layout of the decoded known-path resource.
inline constexpr std::size_t kScrambleKeySize = 16;
inline constexpr std::size_t kCheckWordSize = 4;
inline constexpr std::size_t kScrambledPayloadOffset = kScrambleKeySize + 2 * kCheckWordSize;
// XORed into every payload byte besides the key; the shipped resource is scrambled with it.
inline constexpr std::uint8_t kDescrambleConstant = 0xA7;

// Known-path values outside these lengths (in bytes) are skipped.
inline constexpr std::size_t kKnownPathMinLength = 3;
inline constexpr std::size_t kKnownPathMaxLength = 259;

// Reads each 8-character group (the last may be shorter) as hexadecimal the way "%x" does:
// leading white space, an optional sign and "0x" prefix, digits up to the first other
// character; a NUL ends the group. Appends every value not yet in *set and sorts it ascending.
// A group that reads as 0 ends the parse with kFail; the values read before it stay, sorted,
// so that the set can still be searched.
Status LoadSignatures(std::span<const std::uint8_t> resource, std::vector<std::uint32_t>* set);

// Bisection search of a set sorted ascending.
bool ContainsCrc(std::span<const std::uint32_t> set, std::uint32_t crc);

// Decodes the characters two at a time into (size + 1) / 2 bytes. Each pair is read the way
// strtol reads it in base 16 (leading white space, an optional sign and "0x", digits until the
// first other character, 0 when there is none) and keeps its low 8 bits, so "4a", "4A" and
// "a " give 0x4A, 0x4A and 0x0A. A lone last character is read on its own.
std::vector<std::uint8_t> HexToBytes(std::string_view text);

// Decodes the resource and unscrambles its payload into *payload. False when the resource is
// empty, too short for its key and check words, or its two check words (compared as strings
// of at most 4 bytes) differ.
bool DescrambleResource(std::span<const std::uint8_t> resource, std::vector<std::uint8_t>* payload);

// The values of the payload's "name=value" lines, in order. A value runs from the first "="
// to the line's end (CR or LF; a CR skips the byte after it, its LF); a NUL where a line
// starts ends the list. Values shorter than kKnownPathMinLength or longer than
// kKnownPathMaxLength bytes are skipped; a NUL inside a value cuts it there.
std::vector<std::string> ParseKnownPathValues(std::span<const std::uint8_t> payload);

}  // namespace nox
