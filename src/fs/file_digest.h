// The MD5 and CRC-32 of a whole file of any size, as the backups' records hold them: the
// detections' fingerprints stop at a size limit, a backup's check must not.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox {

struct FileDigest {
  std::wstring md5;  // 32 lower-case hexadecimal digits
  std::uint32_t crc32 = 0;
};

// kFail, leaving *digest as it was, when the file cannot be opened or read to its end.
Status DigestOfFile(const std::wstring& path, FileDigest* digest);

}  // namespace nox
