// Feeds arbitrary boot sectors and sector sizes to the FAT data-area computation: it must
// never crash, divide by zero or overflow, and any offset it gives is whole sectors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fs/fat_boot_sector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t sector[nox::kBootSectorSize] = {};
  std::uint32_t bytes_per_sector = 0;
  if (size >= sizeof bytes_per_sector) {
    std::memcpy(&bytes_per_sector, data, sizeof bytes_per_sector);
    data += sizeof bytes_per_sector;
    size -= sizeof bytes_per_sector;
  }
  std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
  const auto offset = nox::FatDataAreaOffset(sector, bytes_per_sector);
  if (offset && *offset % bytes_per_sector != 0) std::abort();
  return 0;
}
