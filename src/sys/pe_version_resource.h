// The file version that a PE image's version resource declares (what VerQueryValueW gives for
// the root block), read from the image's bytes as they lie in the file. Portable, so that the
// Linux layer can read driver versions without the system's version library; every offset
// and size in the image is untrusted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace nox::sys {

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;

// The 64-bit file version of the VS_FIXEDFILEINFO (dwFileVersionMS in the high half,
// dwFileVersionLS in the low half); empty when the image has no readable version resource.
std::optional<std::uint64_t> ParsePeFileVersion(std::span<const std::uint8_t> image);

}  // namespace nox::sys
