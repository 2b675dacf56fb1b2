#include "detect/pe_image.h"

#include <array>

#include "sys/files.h"
#include "sys/little_endian.h"
#include "sys/status.h"

namespace nox {
namespace {

constexpr std::uint32_t kLfanewOffset = 60;

// A header counts only when every byte of it was read.
bool ReadWhole(sys::File& file, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  return Succeeded(sys::ReadFull(file, buffer, &filled)) && filled == buffer.size();
}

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

bool IsPeImage(const std::wstring& path) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead | sys::kShareWrite | sys::kShareDelete,
                                   sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return false;
  std::array<std::uint8_t, kDosHeaderSize> dos_header{};
  if (!ReadWhole(file, dos_header)) return false;
  const std::optional<std::uint32_t> offset = PeHeaderOffset(dos_header);
  if (!offset || Failed(file.Seek(*offset))) return false;
  std::array<std::uint8_t, kNtHeadersSize> nt_headers{};
  return ReadWhole(file, nt_headers) && HasPeSignature(nt_headers);
}

}  // namespace nox
