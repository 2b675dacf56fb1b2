// CRC-32 by carry-less multiplication (PCLMULQDQ), the folding method: four 128-bit lanes are
// carried 512 bits forward at a time, folded into one lane, reduced to 64 bits and then to the
// 32-bit remainder by Barrett reduction. The instructions are enabled per function and used
// only after the CPU has been asked, so the program still loads on x86 CPUs that lack them.
#include "detect/crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include "detect/crc32_folding.h"
#endif

namespace nox {

#if defined(__x86_64__) || defined(__i386__)
namespace {

NOX_CRC_FOLDING std::uint32_t UpdateCrc32Folding(std::uint32_t crc, const void* data, std::size_t size) {
  using namespace crc32_folding;
  if (size < 64) return UpdateCrc32Table(crc, data, size);
  const auto* p = static_cast<const std::uint8_t*>(data);
  Lanes lanes = Begin(crc, p);
  for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
    for (int i = 0; i < 4; ++i) FoldBlockPart(lanes, i, p);
  }
  return Finish(lanes, p, size);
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
