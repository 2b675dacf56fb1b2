/*
 * Starts from the defaults in BackupLimits and replaces each one whose registry value can be read.
 */
#include "settings/backup_limits.h"

#include "sys/registry.h"

namespace nox {

BackupLimits ReadBackupLimits() {
  BackupLimits limits;
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBackupSettingsKey, false, &key))) return limits;
  std::uint32_t value = 0;
  if (Succeeded(key.QueryDword(kBackupBudgetValue, &value))) limits.budget_bytes = value * kMib;
  if (Succeeded(key.QueryDword(kBackupAgeValue, &value))) limits.max_age_days = value;
  if (Succeeded(key.QueryDword(kBackupFloorValue, &value))) {
    // A stored 0 counts as set: FloorFor then returns 0 instead of the default share.
    limits.floor_set = true;
    limits.floor_bytes = value * kMib;
  }
  return limits;
}

}  // namespace nox
