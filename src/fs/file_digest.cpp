/*
 * Reads a file once, block by block, and feeds the same bytes to the MD5 and the CRC-32, so that
 * both describe one reading and memory use does not grow with the file.
 */
#include "fs/file_digest.h"

#include "detect/crc32.h"
#include "detect/md5.h"
#include "sys/files.h"

namespace nox {

Status DigestOfFile(const std::wstring& path, FileDigest* digest) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead, sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return kFail;
  Md5 md5;
  std::uint32_t crc = 0;
  std::uint8_t block[16384];
  for (;;) {
    std::size_t got = 0;
    if (Failed(file.Read(block, sizeof block, &got))) return kFail;
    if (got == 0) break;
    md5.Update(block, got);
    crc = UpdateCrc32(crc, block, got);
  }
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text;
  for (std::uint8_t byte : md5.Finish()) {
    // High half first, so the byte 0x3A becomes "3a".
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  digest->md5 = std::move(text);
  digest->crc32 = crc;
  return kOk;
}

}  // namespace nox
