// The folding form of CRC-32 in pieces: four 128-bit lanes begun on a message's first 64
// bytes, each carried 512 bits forward over the next 16 bytes of its own, and at the end
// folded into one lane and reduced to the CRC. The constants are powers of x modulo the
// polynomial in the CRC's reflected bit order, shifted left by one because a carry-less
// product of reflected operands comes out one bit short. Every function enables the
// instructions for itself: call them only after FoldingCrc32() found them.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "detect/crc32.h"

#define NOX_CRC_FOLDING __attribute__((target("pclmul,sse4.1")))

namespace nox::crc32_folding {

// Folding constants, (x^n mod P) reflected and shifted by one, named by the distance a lane
// moves: its low half needs x^(distance+32), its high half x^(distance-32).
constexpr long long kFold512Low = 0x154442bd4;   // x^(512+32)
constexpr long long kFold512High = 0x1c6e41596;  // x^(512-32)
constexpr long long kFold128Low = 0x1751997d0;   // x^(128+32)
constexpr long long kFold128High = 0x0ccaa009e;  // x^(128-32)
constexpr long long kFold64 = 0x163cd6124;       // x^64
// Barrett reduction: the polynomial with its x^32 term, and floor(x^64 / P), both reflected.
constexpr long long kPolynomial = 0x1db710641;
constexpr long long kMu = 0x1f7011641;

NOX_CRC_FOLDING inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` carried forward by the distance of `k` and added to the lane found there: the low
// half (the earlier bytes) moves by k's low constant, the high half by its high one.
NOX_CRC_FOLDING inline __m128i Fold(__m128i lane, __m128i k, __m128i there) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), there);
}

struct Lanes {
  __m128i lane[4];
};

// The lanes over the first 64 bytes at `first`, continuing from `crc`: the register enters as
// the first four message bytes' partner, as in the bytewise form.
NOX_CRC_FOLDING inline Lanes Begin(std::uint32_t crc, const std::uint8_t* first) {
  return {{_mm_xor_si128(Load(first), _mm_cvtsi32_si128(static_cast<int>(~crc))), Load(first + 16),
           Load(first + 32), Load(first + 48)}};
}

// Lane `i` (0 to 3) over its 16 bytes of the next 64-byte block at `block`.
NOX_CRC_FOLDING inline void FoldBlockPart(Lanes& lanes, int i, const std::uint8_t* block) {
  lanes.lane[i] = Fold(lanes.lane[i], _mm_set_epi64x(kFold512High, kFold512Low), Load(block + 16 * i));
}

// The CRC of everything folded so far followed by the `size` bytes at `rest`.
NOX_CRC_FOLDING inline std::uint32_t Finish(const Lanes& lanes, const std::uint8_t* rest, std::size_t size) {
  const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i x = Fold(lanes.lane[0], by128, lanes.lane[1]);
  x = Fold(x, by128, lanes.lane[2]);
  x = Fold(x, by128, lanes.lane[3]);
  while (size >= 16) {
    x = Fold(x, by128, Load(rest));
    rest += 16;
    size -= 16;
  }

  // 128 to 96 bits: the low half moves onto the high half; then 96 to 64 bits the same way.
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, by128, 0x10), _mm_srli_si128(x, 8));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_set_epi64x(0, kFold64), 0x00),
                    _mm_srli_si128(x, 4));

  // Barrett: the quotient's estimate q = low32(x) * mu, then x - q * P leaves the remainder in
  // the second 32-bit word.
  const __m128i barrett = _mm_set_epi64x(kMu, kPolynomial);
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  const auto r = static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
  return UpdateCrc32Table(~r, rest, size);
}

}  // namespace nox::crc32_folding

#endif
