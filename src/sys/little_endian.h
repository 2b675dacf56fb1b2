// Little-endian fields of outside data (PE headers, icons, version blocks, registry values,
// volume replies), read byte by byte so that neither the host's byte order nor alignment
// matters. The caller checks that the bytes are there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nox {

template <typename Unsigned>
constexpr Unsigned ReadLittleEndian(const std::uint8_t* bytes) {
  Unsigned value = 0;
  for (std::size_t i = 0; i < sizeof(Unsigned); ++i) value |= static_cast<Unsigned>(static_cast<Unsigned>(bytes[i]) << (8 * i));
  return value;
}

constexpr std::uint16_t ReadLe16(const std::uint8_t* bytes) { return ReadLittleEndian<std::uint16_t>(bytes); }
constexpr std::uint32_t ReadLe32(const std::uint8_t* bytes) { return ReadLittleEndian<std::uint32_t>(bytes); }
constexpr std::uint64_t ReadLe64(const std::uint8_t* bytes) { return ReadLittleEndian<std::uint64_t>(bytes); }

}  // namespace nox
