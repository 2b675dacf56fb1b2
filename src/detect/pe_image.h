// Recognising Windows executables by their headers: an "MZ" DOS header whose e_lfanew field
// leads to the "PE\0\0" signature. Every offset comes from untrusted files, so the header
// checks are pure functions over buffers that the file reader (fs/file_verdicts.h) and the fuzz
// harness share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace nox {

inline constexpr std::size_t kDosHeaderSize = 64;
// The PE signature with the file header and the 32-bit optional header: what must be readable
// whole at e_lfanew.
inline constexpr std::size_t kNtHeadersSize = 248;

// The e_lfanew offset of a DOS header that starts with "MZ"; empty otherwise.
std::optional<std::uint32_t> PeHeaderOffset(std::span<const std::uint8_t, kDosHeaderSize> dos_header);
// True when the NT headers begin with "PE" and two zero bytes.
bool HasPeSignature(std::span<const std::uint8_t, kNtHeadersSize> nt_headers);

// The same test over a whole file's bytes in memory.
bool IsPeImageBuffer(std::span<const std::uint8_t> data);

}  // namespace nox
