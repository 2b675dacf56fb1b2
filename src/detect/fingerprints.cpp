// Fingerprint helpers over the MD5 and CRC-32 digests, with the result conventions their
// callers test: a 64-bit limit in two halves, a result that fails when nothing was read. Every text is the
// caller's own, so that any thread may fingerprint at any time.
#include "detect/fingerprints.h"

#include <cstring>
#include <limits>
#include <string>

#include "detect/crc32.h"
#include "detect/md5.h"
#include "detect/md5_crc32.h"
#include "sys/files.h"

namespace nox {
namespace {

constexpr std::size_t kFileBlock = 4096;
constexpr char kHexDigits[] = "0123456789abcdef";

std::uint64_t JoinLimit(std::uint32_t low, std::uint32_t high) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

bool ExceedsLimit(std::uint64_t size, std::uint64_t limit) { return limit != 0 && size > limit; }

// The 32 lower-case hexadecimal characters.
template <typename Text>
Text FormatDigest(const Md5Digest& digest) {
  Text text(2 * digest.size(), '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = static_cast<typename Text::value_type>(kHexDigits[digest[i] >> 4]);
    text[2 * i + 1] = static_cast<typename Text::value_type>(kHexDigits[digest[i] & 0xF]);
  }
  return text;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t start, const std::uint8_t* data, std::int32_t length) {
  if (data == nullptr) return 0;
  if (length <= 0) return start;
  return UpdateCrc32(start, data, static_cast<std::size_t>(length));
}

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
    const std::size_t want = left < sizeof block ? static_cast<std::size_t>(left) : sizeof block;
    if (Failed(file.Read(block, want, &got))) return kFail;
    if (got == 0) break;
    value = UpdateCrc32(value, block, got);
    left -= got;
  }
  *crc = value;
  return kOk;
}

bool Md5TextOfBuffer(const void* data, std::uint32_t length, std::wstring* out, std::uint32_t limit_low,
                     std::uint32_t limit_high) {
  if (data == nullptr || ExceedsLimit(length, JoinLimit(limit_low, limit_high))) return false;
  Md5 md5;
  md5.Update(data, length);
  if (out != nullptr) *out = FormatDigest<std::wstring>(md5.Finish());
  return true;
}

bool Md5TextAndCrc32OfBuffer(const void* data, std::uint32_t length, std::wstring* out, std::uint32_t* crc,
                             std::uint32_t limit_low, std::uint32_t limit_high) {
  const bool whole = data != nullptr && !ExceedsLimit(length, JoinLimit(limit_low, limit_high)) &&
                     length <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (!whole) {
    *crc = Crc32(0, static_cast<const std::uint8_t*>(data), static_cast<std::int32_t>(length));
    return Md5TextOfBuffer(data, length, out, limit_low, limit_high);
  }
  Md5Digest digest;
  Md5AndCrc32(data, length, &digest, crc);
  if (out != nullptr) *out = FormatDigest<std::wstring>(digest);
  return true;
}

Status Md5TextOfFile(const wchar_t* path, std::wstring* out, std::uint32_t limit_low, std::uint32_t limit_high) {
  if (path == nullptr) return kInvalidArg;
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead,
                                   sys::kShareRead | sys::kShareWrite | sys::kShareDelete,
                                   sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return kFail;
  const std::uint64_t limit = JoinLimit(limit_low, limit_high);
  if (limit != 0) {
    std::uint64_t size = 0;
    if (const Status sized = file.Size(&size); Failed(sized)) return sized;
    if (ExceedsLimit(size, limit)) return kFail;
  }

  Md5 md5;
  std::uint8_t block[kFileBlock];
  for (;;) {
    std::size_t got = 0;
    if (Failed(file.Read(block, sizeof block, &got)) || got == 0) break;
    md5.Update(block, got);
  }
  if (out != nullptr) *out = FormatDigest<std::wstring>(md5.Finish());
  return kOk;
}

Fingerprints FingerprintsOfFile(const std::wstring& path) {
  Fingerprints prints;
  static_cast<void>(Crc32OfFile(path.c_str(), &prints.crc32));
  static_cast<void>(Md5TextOfFile(path.c_str(), &prints.md5, kFingerprintLimit, 0));
  return prints;
}

Fingerprints FingerprintsOfContent(std::span<const std::uint8_t> content) {
  Fingerprints prints;
  Md5TextAndCrc32OfBuffer(content.data(), static_cast<std::uint32_t>(content.size()), &prints.md5, &prints.crc32,
                          kFingerprintLimit, 0);
  return prints;
}

std::string Md5TextOfString(const char* text, int width) {
  Md5 md5;
  if (text != nullptr) md5.Update(text, std::strlen(text));
  const std::string full = FormatDigest<std::string>(md5.Finish());
  return width == 16 ? full.substr(8, 16) : full;
}

}  // namespace nox
