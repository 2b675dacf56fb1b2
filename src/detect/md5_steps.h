// The 64 steps of MD5's compression function, written out so that each step's message word,
// constant and rotation are immediates. `between(round)` runs after each of the four rounds:
// work that does not depend on MD5's chain (another fingerprint of the same block) placed
// there is carried out while the chain waits on its own results.
#pragma once

#include <array>
#include <cstdint>

namespace nox::md5_detail {

inline std::uint32_t RotateLeft(std::uint32_t v, int s) { return (v << s) | (v >> (32 - s)); }

inline std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Each step adds the message word, the constant and the oldest state word first: none of them
// waits for the newest word b, so only the round function, one add, the rotation and the last
// add stand between one step and the next. The round functions are written so that b enters
// as late as it can; G's two halves cover disjoint bits and are added instead of or-ed, which
// lets the half without b be summed in early.
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
  const std::uint32_t early = a + x + t;
  a = b + RotateLeft(early + (d ^ (b & (c ^ d))), s);
}
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
  const std::uint32_t early = a + x + t + (c & ~d);
  a = b + RotateLeft(early + (b & d), s);
}
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
  const std::uint32_t early = a + x + t;
  a = b + RotateLeft(early + (b ^ (c ^ d)), s);
}
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t, int s) {
  const std::uint32_t early = a + x + t;
  a = b + RotateLeft(early + (c ^ (b | ~d)), s);
}

template <typename Between>
inline void CompressBlock(std::array<std::uint32_t, 4>& state, const std::uint8_t* block, Between&& between) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = Load32(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  StepF(a, b, c, d, x[0], 0xd76aa478u, 7);
  StepF(d, a, b, c, x[1], 0xe8c7b756u, 12);
  StepF(c, d, a, b, x[2], 0x242070dbu, 17);
  StepF(b, c, d, a, x[3], 0xc1bdceeeu, 22);
  StepF(a, b, c, d, x[4], 0xf57c0fafu, 7);
  StepF(d, a, b, c, x[5], 0x4787c62au, 12);
  StepF(c, d, a, b, x[6], 0xa8304613u, 17);
  StepF(b, c, d, a, x[7], 0xfd469501u, 22);
  StepF(a, b, c, d, x[8], 0x698098d8u, 7);
  StepF(d, a, b, c, x[9], 0x8b44f7afu, 12);
  StepF(c, d, a, b, x[10], 0xffff5bb1u, 17);
  StepF(b, c, d, a, x[11], 0x895cd7beu, 22);
  StepF(a, b, c, d, x[12], 0x6b901122u, 7);
  StepF(d, a, b, c, x[13], 0xfd987193u, 12);
  StepF(c, d, a, b, x[14], 0xa679438eu, 17);
  StepF(b, c, d, a, x[15], 0x49b40821u, 22);
  between(0);
  StepG(a, b, c, d, x[1], 0xf61e2562u, 5);
  StepG(d, a, b, c, x[6], 0xc040b340u, 9);
  StepG(c, d, a, b, x[11], 0x265e5a51u, 14);
  StepG(b, c, d, a, x[0], 0xe9b6c7aau, 20);
  StepG(a, b, c, d, x[5], 0xd62f105du, 5);
  StepG(d, a, b, c, x[10], 0x02441453u, 9);
  StepG(c, d, a, b, x[15], 0xd8a1e681u, 14);
  StepG(b, c, d, a, x[4], 0xe7d3fbc8u, 20);
  StepG(a, b, c, d, x[9], 0x21e1cde6u, 5);
  StepG(d, a, b, c, x[14], 0xc33707d6u, 9);
  StepG(c, d, a, b, x[3], 0xf4d50d87u, 14);
  StepG(b, c, d, a, x[8], 0x455a14edu, 20);
  StepG(a, b, c, d, x[13], 0xa9e3e905u, 5);
  StepG(d, a, b, c, x[2], 0xfcefa3f8u, 9);
  StepG(c, d, a, b, x[7], 0x676f02d9u, 14);
  StepG(b, c, d, a, x[12], 0x8d2a4c8au, 20);
  between(1);
  StepH(a, b, c, d, x[5], 0xfffa3942u, 4);
  StepH(d, a, b, c, x[8], 0x8771f681u, 11);
  StepH(c, d, a, b, x[11], 0x6d9d6122u, 16);
  StepH(b, c, d, a, x[14], 0xfde5380cu, 23);
  StepH(a, b, c, d, x[1], 0xa4beea44u, 4);
  StepH(d, a, b, c, x[4], 0x4bdecfa9u, 11);
  StepH(c, d, a, b, x[7], 0xf6bb4b60u, 16);
  StepH(b, c, d, a, x[10], 0xbebfbc70u, 23);
  StepH(a, b, c, d, x[13], 0x289b7ec6u, 4);
  StepH(d, a, b, c, x[0], 0xeaa127fau, 11);
  StepH(c, d, a, b, x[3], 0xd4ef3085u, 16);
  StepH(b, c, d, a, x[6], 0x04881d05u, 23);
  StepH(a, b, c, d, x[9], 0xd9d4d039u, 4);
  StepH(d, a, b, c, x[12], 0xe6db99e5u, 11);
  StepH(c, d, a, b, x[15], 0x1fa27cf8u, 16);
  StepH(b, c, d, a, x[2], 0xc4ac5665u, 23);
  between(2);
  StepI(a, b, c, d, x[0], 0xf4292244u, 6);
  StepI(d, a, b, c, x[7], 0x432aff97u, 10);
  StepI(c, d, a, b, x[14], 0xab9423a7u, 15);
  StepI(b, c, d, a, x[5], 0xfc93a039u, 21);
  StepI(a, b, c, d, x[12], 0x655b59c3u, 6);
  StepI(d, a, b, c, x[3], 0x8f0ccc92u, 10);
  StepI(c, d, a, b, x[10], 0xffeff47du, 15);
  StepI(b, c, d, a, x[1], 0x85845dd1u, 21);
  StepI(a, b, c, d, x[8], 0x6fa87e4fu, 6);
  StepI(d, a, b, c, x[15], 0xfe2ce6e0u, 10);
  StepI(c, d, a, b, x[6], 0xa3014314u, 15);
  StepI(b, c, d, a, x[13], 0x4e0811a1u, 21);
  StepI(a, b, c, d, x[4], 0xf7537e82u, 6);
  StepI(d, a, b, c, x[11], 0xbd3af235u, 10);
  StepI(c, d, a, b, x[2], 0x2ad7d2bbu, 15);
  StepI(b, c, d, a, x[9], 0xeb86d391u, 21);
  between(3);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace nox::md5_detail
