// Where the data area of a FAT volume starts, computed from its boot sector alone. The boot
// sector is untrusted outside data (a stick can hold anything), so this is a pure function
// that the volume reader and the fuzz harness share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace nox {

inline constexpr std::size_t kBootSectorSize = 512;

// Byte offset of the first data sector: reserved sectors, the FATs and the FAT12/16 root
// folder, counted in the boot sector's sectors and converted to bytes with `bytes_per_sector`
// (the volume's own sector size, as the disk reports it). Empty when the boot sector gives no
// sector size, `bytes_per_sector` is 0, or the offset does not fit in 64 bits.
std::optional<std::uint64_t> FatDataAreaOffset(std::span<const std::uint8_t, kBootSectorSize> boot_sector,
                                               std::uint32_t bytes_per_sector);

}  // namespace nox
