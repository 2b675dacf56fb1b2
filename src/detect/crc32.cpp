// Table-driven CRC-32, eight bytes per step (slicing-by-8): table k maps a byte to its
// contribution after k further zero bytes, so eight table lookups replace eight dependent steps.
// Longer pieces go to the folding form when the CPU has it (crc32_clmul.cpp).
#include "detect/crc32.h"

#include <array>

namespace nox {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

using Crc32Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Crc32Tables MakeTables() {
  Crc32Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ ((r & 1u) ? kPolynomial : 0u);
    t[0][i] = r;
  }
  for (std::size_t k = 1; k < t.size(); ++k) {
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  }
  return t;
}

constexpr Crc32Tables kTables = MakeTables();

// Little-endian load whatever the host order, so the tables apply on every target.
inline std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t size) {
  // Below a few blocks the folding set-up costs more than the table steps it saves.
  constexpr std::size_t kFoldingFrom = 128;
  static const Crc32Function folding = FoldingCrc32();
  if (folding != nullptr && size >= kFoldingFrom) return folding(crc, data, size);
  return UpdateCrc32Table(crc, data, size);
}

std::uint32_t UpdateCrc32Table(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t r = ~crc;
  while (size >= 8) {
    const std::uint32_t lo = Load32(p) ^ r;
    const std::uint32_t hi = Load32(p + 4);
    r = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^ kTables[5][(lo >> 16) & 0xFFu] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFFu] ^ kTables[2][(hi >> 8) & 0xFFu] ^
        kTables[1][(hi >> 16) & 0xFFu] ^ kTables[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size-- > 0) r = kTables[0][(r ^ *p++) & 0xFFu] ^ (r >> 8);
  return ~r;
}

}  // namespace nox
