// Volume facts over the platform layer's drive and file queries.
#include "fs/volume_facts.h"

#include <array>
#include <limits>

#include "fs/fat_boot_sector.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox {

Status FindFirstRemovableDrive(std::wstring* drive) {
  for (wchar_t letter = L'C'; letter <= L'Y'; ++letter) {
    const std::wstring candidate{letter, L':'};
    if (sys::DriveTypeOf(candidate) == sys::DriveType::kRemovable) {
      *drive = candidate;
      return kOk;
    }
  }
  return StatusFromWin32(win32_error::kInvalidDrive);
}

bool IsNonEmptyFile(const std::wstring& path) {
  if (path.size() <= 2) return false;
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead | sys::kShareWrite,
                                   sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return false;
  std::uint64_t size = 0;
  return Succeeded(file.Size(&size)) && size != 0;
}

FileSystemKind GetFileSystemKind(std::wstring_view drive) {
  std::wstring root{drive};
  root += L'\\';
  std::wstring name;
  if (Failed(sys::GetVolumeFileSystem(root, &name))) return FileSystemKind::kOther;
  if (EqualsNoCase(name, L"NTFS")) return FileSystemKind::kNtfs;
  if (EqualsNoCase(name, L"FAT32")) return FileSystemKind::kFat32;
  if (EqualsNoCase(name, L"FAT")) return FileSystemKind::kFat;
  return FileSystemKind::kOther;
}

Status GetClusterSize(wchar_t drive_letter, std::uint32_t* bytes_per_cluster, std::uint32_t* bytes_per_sector) {
  const std::wstring root{drive_letter, L':', L'\\'};
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t sector_size = 0;
  const Status status = sys::GetDiskGeometry(root, &sectors_per_cluster, &sector_size);
  if (Failed(status)) return status;
  const std::uint64_t cluster = static_cast<std::uint64_t>(sectors_per_cluster) * sector_size;
  if (cluster == 0 || cluster > std::numeric_limits<std::uint32_t>::max()) return kFail;
  *bytes_per_cluster = static_cast<std::uint32_t>(cluster);
  *bytes_per_sector = sector_size;
  return kOk;
}

Status GetFatDataAreaOffset(sys::File& volume, std::uint32_t bytes_per_sector, std::uint64_t* offset) {
  *offset = 0;
  if (Failed(volume.Seek(0))) return kFail;
  std::array<std::uint8_t, kBootSectorSize> sector{};
  std::size_t filled = 0;
  while (filled < sector.size()) {
    std::size_t read = 0;
    if (Failed(volume.Read(sector.data() + filled, sector.size() - filled, &read)) || read == 0) return kFail;
    filled += read;
  }
  const std::optional<std::uint64_t> data_offset = FatDataAreaOffset(sector, bytes_per_sector);
  if (!data_offset) return kFail;
  *offset = *data_offset;
  return kOk;
}

}  // namespace nox
