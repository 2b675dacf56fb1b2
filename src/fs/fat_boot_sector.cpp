// The boot sector fields in the FAT layout: little-endian, at fixed offsets.
#include "fs/fat_boot_sector.h"

#include <limits>

namespace nox {
namespace {

std::uint32_t ReadLe16(std::span<const std::uint8_t, kBootSectorSize> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t ReadLe32(std::span<const std::uint8_t, kBootSectorSize> b, std::size_t at) {
  return ReadLe16(b, at) | ReadLe16(b, at + 2) << 16;
}

}  // namespace

std::optional<std::uint64_t> FatDataAreaOffset(std::span<const std::uint8_t, kBootSectorSize> boot_sector,
                                               std::uint32_t bytes_per_sector) {
  const std::uint64_t byts_per_sec = ReadLe16(boot_sector, 11);
  const std::uint64_t rsvd_sec_cnt = ReadLe16(boot_sector, 14);
  const std::uint64_t num_fats = boot_sector[16];
  const std::uint64_t root_ent_cnt = ReadLe16(boot_sector, 17);
  const std::uint64_t fat_sz16 = ReadLe16(boot_sector, 22);
  const std::uint64_t fat_sz32 = ReadLe32(boot_sector, 36);
  if (byts_per_sec == 0 || bytes_per_sector == 0) return std::nullopt;

  const std::uint64_t fat_sz = fat_sz16 != 0 ? fat_sz16 : fat_sz32;
  const std::uint64_t root_dir_sectors = (root_ent_cnt * 32 + byts_per_sec - 1) / byts_per_sec;
  // At most 65535 + 255 * (2^32 - 1) + 2^21: no overflow before the conversion to bytes.
  const std::uint64_t first_data_sector = rsvd_sec_cnt + num_fats * fat_sz + root_dir_sectors;
  if (first_data_sector > std::numeric_limits<std::uint64_t>::max() / bytes_per_sector) return std::nullopt;
  return first_data_sector * bytes_per_sector;
}

}  // namespace nox
