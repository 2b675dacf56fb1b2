// CRC-32 by carry-less multiplication (PCLMULQDQ), the folding method: four 128-bit lanes are
// carried 512 bits forward at a time, folded into one lane, reduced to 64 bits and then to the
// 32-bit remainder by Barrett reduction. The constants are powers of x modulo the polynomial in
// the CRC's reflected bit order, shifted left by one because a carry-less product of reflected
// operands comes out one bit short. The instructions are enabled per function and used only
// after the CPU has been asked, so the program still loads on x86 CPUs that lack them.
#include "detect/crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace nox {

#if defined(__x86_64__) || defined(__i386__)
namespace {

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

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` carried forward by the distance of `k` and added to the lane found there: the low
// half (the earlier bytes) moves by k's low constant, the high half by its high one.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i there) {
  const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), there);
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t UpdateCrc32Folding(std::uint32_t crc, const void* data,
                                                                          std::size_t size) {
  if (size < 64) return UpdateCrc32Table(crc, data, size);
  const auto* p = static_cast<const std::uint8_t*>(data);

  // The register enters as the first four message bytes' partner, as in the bytewise form.
  __m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = Load(p + 16);
  __m128i x2 = Load(p + 32);
  __m128i x3 = Load(p + 48);
  p += 64;
  size -= 64;
  const __m128i by512 = _mm_set_epi64x(kFold512High, kFold512Low);
  while (size >= 64) {
    x0 = Fold(x0, by512, Load(p));
    x1 = Fold(x1, by512, Load(p + 16));
    x2 = Fold(x2, by512, Load(p + 32));
    x3 = Fold(x3, by512, Load(p + 48));
    p += 64;
    size -= 64;
  }

  const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
  __m128i x = Fold(x0, by128, x1);
  x = Fold(x, by128, x2);
  x = Fold(x, by128, x3);
  while (size >= 16) {
    x = Fold(x, by128, Load(p));
    p += 16;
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
  return UpdateCrc32Table(~r, p, size);
}

}  // namespace

Crc32Function FoldingCrc32() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return nullptr;
  if ((ecx & bit_PCLMUL) == 0 || (ecx & bit_SSE4_1) == 0) return nullptr;
  return UpdateCrc32Folding;
}

#else

Crc32Function FoldingCrc32() { return nullptr; }

#endif

}  // namespace nox
