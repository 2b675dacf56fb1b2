// Where the boot-time deletion list lives and how its bytes are laid out. The program writes
// the list and the boot driver reads it, so both take these numbers from here; the header uses
// nothing beyond the freestanding language so that the kernel driver can include it too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nox {

// Where the list lives, under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kBootListKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Vardenic\\Ostrelle";
inline constexpr wchar_t kBootListValueName[] = L"OstrelleFilePath";

inline constexpr std::size_t kBootListHeaderSize = 44;
inline constexpr std::size_t kBootListCountOffset = 32;
inline constexpr std::size_t kBootListKeyOffset = 40;
inline constexpr std::size_t kBootListEntrySize = 1244;
inline constexpr std::uint32_t kBootListMaxEntries = 256;
// The reader's buffer: nothing of a stored value beyond this is looked at.
inline constexpr std::size_t kBootListReadLimit = 0x100000;

// Entry fields.
inline constexpr std::size_t kEntryMarkerOffset = 0;
inline constexpr std::uint32_t kEntryMarker = 0xC0000001u;
inline constexpr std::size_t kEntrySkipFlagOffset = 4;  // 0: the file is to be deleted
inline constexpr std::size_t kEntryPathLengthOffset = 20;  // characters, terminator included
inline constexpr std::size_t kEntryPathOffset = 24;
inline constexpr std::size_t kEntryPathSize = 1024;  // UTF-16, at most 511 characters and a zero
inline constexpr std::size_t kEntryDigitsOffset = 1176;
inline constexpr std::size_t kEntryDigitCount = 32;

// Every entry byte is stored XORed with the header's key byte and with this constant. The
// boot driver and the Linux boot-time cleaner unscramble with the same value.
inline constexpr std::uint8_t kBootListScrambleConstant = 0xA7;

}  // namespace nox
