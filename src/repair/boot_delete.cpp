// Deleting now or at the next start: the immediate deletion first; only a file that stays goes
// to the system's pending-deletion list and to the boot driver's list. Scheduling a file that
// is already gone would delete whatever is created at the same path before the next start.
#include "repair/boot_delete.h"

#include "fs/backup.h"
#include "repair/boot_delete_driver.h"
#include "repair/boot_delete_list.h"
#include "sys/files.h"
#include "sys/pending_delete.h"
#include "sys/registry.h"
#include "sys/services.h"

namespace nox {

bool DeleteNowOrAtReboot(const std::wstring& path, int backup) {
  sys::SetAttributes(path, sys::kAttrNormal);
  const std::uint32_t attributes = sys::GetAttributes(path);
  if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrDirectory) != 0) return true;
  if (backup == 1) BackupFile(path);
  if (Succeeded(sys::RemoveFile(path))) return true;
  sys::ScheduleDeleteAtRestart(path);
  AddToBootDeleteList(path);
  return false;
}

Status AddToBootDeleteList(const std::wstring& path) {
  if (Failed(InstallBootDriver(kBootDriverFileName, kBootDriverServiceName, kBootDriverGroup, sys::kServiceBootStart))) return kFail;
  sys::RegistryKey key;
  sys::RegistryValue stored;
  if (Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBootListKey, true, &key))) {
    // A list that exists but cannot be read is never replaced by a list of one entry.
    const Status read = key.QueryValue(kBootListValueName, &stored);
    if (Failed(read) && read != StatusFromWin32(win32_error::kFileNotFound)) return kFail;
  } else if (Failed(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kBootListKey, &key))) {
    return kFail;
  }
  BootDeleteListValue list = BootDeleteListValue::Parse(stored.type, stored.data);
  if (list.count() >= kBootListMaxEntries) return kFail;
  if (list.Contains(path)) return kOk;
  if (Failed(list.Add(path))) return kFail;
  return Succeeded(key.SetValue(kBootListValueName, sys::kRegBinary, list.Serialize())) ? kOk : kFail;
}

}  // namespace nox
