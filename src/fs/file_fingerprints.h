// The fingerprints of a file read from its path: its CRC-32 and its MD5 text, with the same
// size limit and texts as the fingerprints of a buffer (detect/fingerprints.h), which they
// are computed with.
#pragma once

#include <cstdint>
#include <string>

#include "detect/fingerprints.h"
#include "sys/status.h"

namespace nox {

// CRC-32 of a whole file. Fails for a file that cannot be opened or read, and for a size of 0
// or of kFingerprintLimit bytes and more; *crc is set only on success.
Status Crc32OfFile(const wchar_t* path, std::uint32_t* crc);

// MD5 text of a file's content, read in 4,096-byte blocks. Fails for a null path, a file that
// cannot be opened and a size above a non-zero limit; *out is left untouched on failure. A read
// error part-way gives the digest of the bytes read so far.
Status Md5TextOfFile(const wchar_t* path, std::wstring* out, std::uint32_t limit_low, std::uint32_t limit_high);

// Both fingerprints of a file's content, read from the file.
Fingerprints FingerprintsOfFile(const std::wstring& path);

}  // namespace nox
