// Drives and volumes: the drive letters present, their types and their volume facts.
// On Linux the drive letters come from the drive map (mounted volumes or NOXWATCH_DRIVES).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/status.h"

namespace nox::sys {

// A drive's type, numbered as GetDriveTypeW numbers it: the number is what reports and the
// page carry.
enum class DriveType : std::int32_t {
  kUnknown = 0,
  kNoRootDir = 1,
  kRemovable = 2,
  kFixed = 3,
  kRemote = 4,
  kCdrom = 5,
  kRamdisk = 6,
};

// The roots of the drives present, "C:\" style, in alphabetical order (GetLogicalDriveStringsW).
std::vector<std::wstring> LogicalDriveRoots();
// The type of the drive of `root` ("E:\" or "E:"); DriveType::kNoRootDir when there is none.
DriveType DriveTypeOf(const std::wstring& root);
// The file system's name ("NTFS", "FAT32", "FAT", "exFAT", ...) of the volume at `root`.
Status GetVolumeFileSystem(const std::wstring& root, std::wstring* name);
// The label and serial number of the volume at `root` as the system shows them: the serial as
// "1A2B-3C4D" on Windows, the file system's identifier on Linux. Either is empty when the
// volume has none that the system can tell.
struct VolumeName {
  std::wstring label;
  std::wstring serial;
};
Status GetVolumeName(const std::wstring& root, VolumeName* name);
Status GetDiskGeometry(const std::wstring& root, std::uint32_t* sectors_per_cluster, std::uint32_t* bytes_per_sector);

// What tells one volume from another whatever letter it is given: the serial number the
// volume was formatted with, and its label (empty when it has none). On Linux a drive that is
// a folder rather than a mounted volume of its own takes its serial from the folder's
// identity (device and inode), which stays while the folder does.
struct VolumeIdentity {
  std::uint32_t serial = 0;
  std::wstring label;
};
Status GetVolumeIdentity(const std::wstring& root, VolumeIdentity* identity);

// Whether `path` lies on a drive that LogicalDriveRoots can list. Always true on Windows; on
// Linux false for host paths outside every mapped drive (the reserved letter), which hold the
// Linux system's own files and are never walked.
bool IsOnListedDrive(const std::wstring& path);

// Empty when the drive configuration is usable; otherwise a message naming the bad entry.
// The Windows build has no such configuration.
std::string DriveConfigurationError();

}  // namespace nox::sys
