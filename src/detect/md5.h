// The MD5 message digest (RFC 1321): four 32-bit state words, a 64-bit length count and a
// 64-byte block buffer, fed in pieces of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "detect/md5_steps.h"

namespace nox {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(const void* data, std::size_t size);
  // Feeds `count` whole blocks of 64 bytes while no partial block is held (everything fed so
  // far is a multiple of 64 bytes), running `between(round)` within each block.
  template <typename Between>
  void UpdateBlocks(const std::uint8_t* blocks, std::size_t count, Between&& between) {
    length_ += 64 * count;
    for (; count > 0; --count, blocks += 64) md5_detail::CompressBlock(state_, blocks, between);
  }
  // The digest of everything fed so far; the object starts a fresh message afterwards.
  Md5Digest Finish();

 private:
  void Reset();
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 4> state_{};
  std::uint64_t length_ = 0;  // bytes fed, modulo 2^64
  std::array<std::uint8_t, 64> buffer_{};
};

}  // namespace nox
