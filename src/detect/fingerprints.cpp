// Fingerprint helpers over the MD5 and CRC-32 digests, with the result conventions their
// callers test: a 64-bit limit in two halves. Every text is the caller's own, so that any
// thread may fingerprint at any time.
#include "detect/fingerprints.h"

#include <cstring>
#include <limits>
#include <string>

#include "detect/crc32.h"
#include "detect/md5_crc32.h"

namespace nox {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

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

bool ExceedsFingerprintLimit(std::uint64_t size, std::uint32_t limit_low, std::uint32_t limit_high) {
  const std::uint64_t limit = (static_cast<std::uint64_t>(limit_high) << 32) | limit_low;
  return limit != 0 && size > limit;
}

std::wstring Md5Text(const Md5Digest& digest) { return FormatDigest<std::wstring>(digest); }

bool Md5TextOfBuffer(const void* data, std::uint32_t length, std::wstring* out, std::uint32_t limit_low,
                     std::uint32_t limit_high) {
  if (data == nullptr || ExceedsFingerprintLimit(length, limit_low, limit_high)) return false;
  Md5 md5;
  md5.Update(data, length);
  if (out != nullptr) *out = Md5Text(md5.Finish());
  return true;
}

bool Md5TextAndCrc32OfBuffer(const void* data, std::uint32_t length, std::wstring* out, std::uint32_t* crc,
                             std::uint32_t limit_low, std::uint32_t limit_high) {
  const bool whole = data != nullptr && !ExceedsFingerprintLimit(length, limit_low, limit_high) &&
                     length <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (!whole) {
    *crc = Crc32(0, static_cast<const std::uint8_t*>(data), static_cast<std::int32_t>(length));
    return Md5TextOfBuffer(data, length, out, limit_low, limit_high);
  }
  Md5Digest digest;
  Md5AndCrc32(data, length, &digest, crc);
  if (out != nullptr) *out = Md5Text(digest);
  return true;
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
