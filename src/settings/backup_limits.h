// How much the backup folders may hold and how long, and the free space a backup must leave
// on its volume: REG_DWORD values under HKLM\SOFTWARE\Vardenic\noxwatch, each with a default
// that holds when the value is absent or of another type.
#pragma once

#include <cstdint>

namespace nox {

inline constexpr wchar_t kBackupSettingsKey[] = L"SOFTWARE\\Vardenic\\noxwatch";
// MiB the backups of a folder may take together before the oldest go; 0: no limit.
inline constexpr wchar_t kBackupBudgetValue[] = L"BackupFolderLimitMB";
// Days a backup is kept; 0: no limit.
inline constexpr wchar_t kBackupAgeValue[] = L"BackupMaxAgeDays";
// MiB that must stay free on a backup folder's volume after the backup; absent: the smaller
// of 1 GiB and 5% of the volume.
inline constexpr wchar_t kBackupFloorValue[] = L"BackupFreeSpaceMB";

inline constexpr std::uint32_t kDefaultBackupBudgetMib = 1024;
inline constexpr std::uint32_t kDefaultBackupAgeDays = 30;
inline constexpr std::uint64_t kMib = 1024 * 1024;
inline constexpr std::uint64_t kDefaultFloorCap = 1024 * kMib;
inline constexpr std::uint64_t kDefaultFloorPercent = 5;

struct BackupLimits {
  std::uint64_t budget_bytes = kDefaultBackupBudgetMib * kMib;  // 0: none
  std::uint32_t max_age_days = kDefaultBackupAgeDays;           // 0: none
  bool floor_set = false;         // the floor below, rather than the default's share of the volume
  std::uint64_t floor_bytes = 0;

  // The bytes that must stay free on a volume of `total_bytes`.
  std::uint64_t FloorFor(std::uint64_t total_bytes) const {
    if (floor_set) return floor_bytes;
    const std::uint64_t share = total_bytes / 100 * kDefaultFloorPercent;
    return share < kDefaultFloorCap ? share : kDefaultFloorCap;
  }
};

// The limits as the registry sets them now.
BackupLimits ReadBackupLimits();

}  // namespace nox
