// The SHA-256 message digest (FIPS 180-4): eight 32-bit state words, a 64-bit length count and
// a 64-byte block buffer, fed in pieces of any size. The update binds each announced file to
// its digest with it; the platform's crypto only hashes inside a signature check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nox {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t size);
  // The digest of everything fed so far; the object starts a fresh message afterwards.
  Sha256Digest Finish();

 private:
  void Reset();
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_{};
  std::uint64_t length_ = 0;  // bytes fed, modulo 2^64
  std::array<std::uint8_t, 64> buffer_{};
};

// The digest of `data` in one call.
Sha256Digest Sha256Of(std::span<const std::uint8_t> data);

}  // namespace nox
