#include "detect/pe_image.h"

#include "sys/little_endian.h"

namespace nox {
namespace {

constexpr std::uint32_t kLfanewOffset = 60;

}  // namespace

std::optional<std::uint32_t> PeHeaderOffset(std::span<const std::uint8_t, kDosHeaderSize> dos_header) {
  if (dos_header[0] != 'M' || dos_header[1] != 'Z') return std::nullopt;
  return ReadLe32(dos_header.data() + kLfanewOffset);
}

bool HasPeSignature(std::span<const std::uint8_t, kNtHeadersSize> nt_headers) {
  return nt_headers[0] == 'P' && nt_headers[1] == 'E' && nt_headers[2] == 0 && nt_headers[3] == 0;
}

bool IsPeImageBuffer(std::span<const std::uint8_t> data) {
  if (data.size() < kDosHeaderSize) return false;
  const std::optional<std::uint32_t> offset = PeHeaderOffset(data.first<kDosHeaderSize>());
  if (!offset || *offset > data.size() || data.size() - *offset < kNtHeadersSize) return false;
  return HasPeSignature(data.subspan(*offset).first<kNtHeadersSize>());
}

}  // namespace nox
