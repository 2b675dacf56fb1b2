/*
 * Computes a file's CRC-32 and MD5 text from its path, each with its own open and its own pass
 * over the content. The combined call runs both and drops their statuses, so a fingerprint that
 * fails keeps its initial value and does not hold back the other.
 */
#include "fs/file_fingerprints.h"

#include "detect/crc32.h"
#include "detect/md5.h"
#include "sys/files.h"

namespace nox {
namespace {

constexpr std::size_t kFileBlock = 4096;

}  // namespace

Status Crc32OfFile(const wchar_t* path, std::uint32_t* crc) {
  if (path == nullptr || crc == nullptr) return kFail;
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead | sys::kShareWrite,
                                   sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return kFail;
  std::uint64_t size = 0;
  if (Failed(file.Size(&size)) || size == 0 || size >= kFingerprintLimit) return kFail;

  // The file is read as it was sized at open: a file that grows meanwhile is taken up to
  // that size, one that shrinks up to its end.
  std::uint32_t value = 0;
  std::uint8_t block[16384];
  std::uint64_t left = size;
  while (left > 0) {
    std::size_t got = 0;
    // A file of 20,000 bytes is asked for as 16,384 and then 3,616. A short read is no error: the
    // loop subtracts what it got and asks again.
    const std::size_t want = left < sizeof block ? static_cast<std::size_t>(left) : sizeof block;
    if (Failed(file.Read(block, want, &got))) return kFail;
    if (got == 0) break;
    value = UpdateCrc32(value, block, got);
    left -= got;
  }
  *crc = value;
  return kOk;
}

Status Md5TextOfFile(const wchar_t* path, std::wstring* out, std::uint32_t limit_low, std::uint32_t limit_high) {
  if (path == nullptr) return kInvalidArg;
  // Sharing deletion too lets this open succeed while another handle holds delete access, where
  // the open in Crc32OfFile is refused.
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead,
                                   sys::kShareRead | sys::kShareWrite | sys::kShareDelete,
                                   sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return kFail;
  // Both limit parts 0 mean no limit, and the size is then not asked for at all.
  if (limit_low != 0 || limit_high != 0) {
    std::uint64_t size = 0;
    if (const Status sized = file.Size(&size); Failed(sized)) return sized;
    if (ExceedsFingerprintLimit(size, limit_low, limit_high)) return kFail;
  }

  Md5 md5;
  std::uint8_t block[kFileBlock];
  for (;;) {
    std::size_t got = 0;
    if (Failed(file.Read(block, sizeof block, &got)) || got == 0) break;
    md5.Update(block, got);
  }
  // With a null `out` the file is still read, and the status alone tells the caller that it could
  // be opened and was within the limit.
  if (out != nullptr) *out = Md5Text(md5.Finish());
  return kOk;
}

Fingerprints FingerprintsOfFile(const std::wstring& path) {
  Fingerprints prints;
  static_cast<void>(Crc32OfFile(path.c_str(), &prints.crc32));
  static_cast<void>(Md5TextOfFile(path.c_str(), &prints.md5, kFingerprintLimit, 0));
  return prints;
}

}  // namespace nox
