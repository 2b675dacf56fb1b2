// Deleting now or at the next start: the immediate deletion first; only a file that stays goes
// to the system's pending-deletion list and to the boot driver's list. Scheduling a file that
// is already gone would delete whatever is created at the same path before the next start.
#include "removal/boot_delete.h"

#include "fs/backup.h"
#include "removal/boot_delete_driver.h"
#include "removal/boot_delete_list.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/pending_delete.h"
#include "sys/registry.h"
#include "sys/services.h"

namespace nox {
namespace {

// Either list deletes the file at the next start; a file on neither stays, and saying it was
// left for the next start would report a removal that never happens.
RemovalOutcome::Result DeleteAtNextStart(const std::wstring& path) {
  const bool pending = Succeeded(sys::ScheduleDeleteAtRestart(path));
  const bool listed = Succeeded(AddToBootDeleteList(path));
  return pending || listed ? RemovalOutcome::kDeferred : RemovalOutcome::kKept;
}

// What becomes of a removal whose file could not be opened: gone (nothing there, or a folder),
// left for the next start (held by another process) or refused.
RemovalOutcome::Result OutcomeOfFailedOpen(const std::wstring& path) {
  const std::uint32_t error = sys::LastError();
  if (error == win32_error::kFileNotFound || error == win32_error::kPathNotFound) return RemovalOutcome::kGone;
  const std::uint32_t attributes = sys::GetAttributes(path);
  if (attributes == sys::kInvalidAttributes) return RemovalOutcome::kGone;
  const bool folder = (attributes & sys::kAttrDirectory) != 0 && (attributes & sys::kAttrReparsePoint) == 0;
  if (folder) return RemovalOutcome::kGone;
  // Held by another process without sharing: only the next start can remove it. The open
  // got as far as the file itself, so every folder on the way was opened beneath the root
  // with no link: the path scheduled is one that stays on its drive.
  return error == win32_error::kSharingViolation ? RemovalOutcome::kDeferred : RemovalOutcome::kRefused;
}

}  // namespace

RemovalOutcome RemoveNowOrAtReboot(const std::wstring& path, BackupRule rule, ThreatKind kind) {
  RemovalOutcome outcome;
  sys::CheckedFile file;
  if (Failed(sys::CheckedFile::Open(path, &file))) {
    outcome.result = OutcomeOfFailedOpen(path);
    if (outcome.result == RemovalOutcome::kDeferred) outcome.result = DeleteAtNextStart(path);
    return outcome;
  }
  const std::uint32_t attributes = file.Attributes();
  // Read-only is what usually stands in the way; where it cannot be cleared, the deletion says.
  static_cast<void>(file.SetAttributes(sys::kAttrNormal));
  if (rule != BackupRule::kNone) outcome.backup = BackupFile(file, path, {kind, attributes});
  if (rule == BackupRule::kRequired && outcome.backup.empty()) {
    static_cast<void>(file.SetAttributes(attributes));
    outcome.result = RemovalOutcome::kKept;
    return outcome;
  }
  if (Succeeded(file.Delete())) return outcome;
  // Only the path of a file that was opened beneath its drive's root with no link on the way
  // is ever scheduled.
  outcome.result = DeleteAtNextStart(path);
  if (outcome.result == RemovalOutcome::kKept) static_cast<void>(file.SetAttributes(attributes));
  return outcome;
}

RemovalOutcome::Result PredictRemoval(const std::wstring& path, bool* present) {
  sys::CheckedFile file;
  *present = Succeeded(sys::CheckedFile::Open(path, &file));
  return *present ? RemovalOutcome::kGone : OutcomeOfFailedOpen(path);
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
