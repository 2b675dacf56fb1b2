// The two fingerprints every removed file is logged with and matched by: its CRC-32 (a number)
// and its MD5 as 32 lower-case hexadecimal characters, taken of a buffer, a file or a string.
// Every text goes to the caller's own string, so that any thread may fingerprint at any time.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "sys/status.h"

namespace nox {

// The size limit that every caller passes: files and buffers above 5 MiB are not fingerprinted.
inline constexpr std::uint32_t kFingerprintLimit = 0x500000;

// CRC-32 of `length` bytes continued from `start` (0 for a fresh CRC). A null pointer gives 0;
// a length of 0 or below leaves `start` as it is.
std::uint32_t Crc32(std::uint32_t start, const std::uint8_t* data, std::int32_t length);

// CRC-32 of a whole file. Fails for a file that cannot be opened or read, and for a size of 0
// or of kFingerprintLimit bytes and more; *crc is set only on success.
Status Crc32OfFile(const wchar_t* path, std::uint32_t* crc);

// MD5 text of a buffer into *out (which is left untouched on failure). False for a null pointer,
// or when the limit (low and high halves; 0 is none) is non-zero and below `length`.
bool Md5TextOfBuffer(const void* data, std::uint32_t length, std::wstring* out, std::uint32_t limit_low,
                     std::uint32_t limit_high);

// Md5TextOfBuffer and Crc32(0, data, length) together, in one pass over the buffer where the
// limit allows the MD5: the same text, the same result. *crc is set in every case.
bool Md5TextAndCrc32OfBuffer(const void* data, std::uint32_t length, std::wstring* out, std::uint32_t* crc,
                             std::uint32_t limit_low, std::uint32_t limit_high);

// MD5 text of a file's content, read in 4,096-byte blocks. Fails for a null path, a file that
// cannot be opened and a size above a non-zero limit; *out is left untouched on failure. A read
// error part-way gives the digest of the bytes read so far.
Status Md5TextOfFile(const wchar_t* path, std::wstring* out, std::uint32_t limit_low, std::uint32_t limit_high);

// What a removal is logged and reported with: the MD5 text (empty when it could not be
// computed) and the CRC-32 (0 when it could not be).
struct Fingerprints {
  std::wstring md5;
  std::uint32_t crc32 = 0;
};

// Both fingerprints of a file's content, read from the file.
Fingerprints FingerprintsOfFile(const std::wstring& path);
// Both fingerprints of content already in memory, in one pass.
Fingerprints FingerprintsOfContent(std::span<const std::uint8_t> content);

// MD5 text of a zero-terminated string's bytes (a null pointer counts as the empty string).
// Width 16 gives the 16 middle characters (positions 8 to 23); any other width all 32.
std::string Md5TextOfString(const char* text, int width);

}  // namespace nox
