// MD5: the block buffer, the length count and the padding around the compression steps.
#include "detect/md5.h"

#include <cstring>

#include "detect/md5_steps.h"

namespace nox {
namespace {

inline void Store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

Md5::Md5() { Reset(); }

void Md5::Reset() {
  state_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  length_ = 0;
}

void Md5::Compress(const std::uint8_t* block) {
  md5_detail::CompressBlock(state_, block, [](int) {});
}

void Md5::Update(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::size_t used = static_cast<std::size_t>(length_ % 64);
  length_ += size;
  if (used != 0) {
    const std::size_t take = size < 64 - used ? size : 64 - used;
    std::memcpy(buffer_.data() + used, p, take);
    p += take;
    size -= take;
    used += take;
    if (used < 64) return;
    Compress(buffer_.data());
  }
  for (; size >= 64; p += 64, size -= 64) Compress(p);
  if (size != 0) std::memcpy(buffer_.data(), p, size);
}

Md5Digest Md5::Finish() {
  // Padding: a one bit, zeros up to 56 bytes modulo 64, then the bit length little-endian.
  const std::uint64_t bits = length_ * 8;
  const std::size_t used = static_cast<std::size_t>(length_ % 64);
  std::uint8_t tail[72] = {0x80};
  const std::size_t pad = used < 56 ? 56 - used : 120 - used;
  Store32(tail + pad, static_cast<std::uint32_t>(bits));
  Store32(tail + pad + 4, static_cast<std::uint32_t>(bits >> 32));
  Update(tail, pad + 8);

  Md5Digest digest;
  for (int i = 0; i < 4; ++i) Store32(digest.data() + 4 * i, state_[i]);
  Reset();
  return digest;
}

}  // namespace nox
