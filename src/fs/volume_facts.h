// Small facts about drives and volumes that other parts of the engine ask for: the first
// removable drive, whether a file holds anything, the file-system kind, the cluster size and
// where a FAT volume's data area starts (the raw file reader needs the last three).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/files.h"
#include "sys/status.h"

namespace nox {

// The first of the drives C: to Y: whose type is removable, as a two-character root such as
// "F:". Fails, with *drive untouched, when there is none; Z: is never tried.
Status FindFirstRemovableDrive(std::wstring* drive);

// True when `path` names a file that opens for reading and is not empty. Paths of two
// characters or fewer ("C:") are never files.
bool IsNonEmptyFile(const std::wstring& path);

enum class FileSystemKind : int { kOther = 0, kNtfs = 1, kFat32 = 2, kFat = 3 };

// The kind of the file system on `drive` (two characters, such as "F:"); kOther also when the
// volume cannot be queried.
FileSystemKind GetFileSystemKind(std::wstring_view drive);

// Bytes per cluster and per sector of the volume on `drive_letter`. Fails when the volume
// cannot be queried or reports a size of zero.
Status GetClusterSize(wchar_t drive_letter, std::uint32_t* bytes_per_cluster, std::uint32_t* bytes_per_sector);

// Reads the boot sector of an open FAT volume (or a FAT image file) and gives the byte offset
// of its data area, in units of `bytes_per_sector`. Fails when the read fails or the boot
// sector is unusable; *offset is then 0.
Status GetFatDataAreaOffset(sys::File& volume, std::uint32_t bytes_per_sector, std::uint64_t* offset);

}  // namespace nox
