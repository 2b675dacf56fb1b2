// Deleting now or at the next start: the immediate deletion first; only a file that stays goes
// to the system's pending-deletion list and to the boot driver's list. Scheduling a file that
// is already gone would delete whatever is created at the same path before the next start.
#include "removal/boot_delete.h"

#include <vector>

#include "removal/backup.h"
#include "removal/boot_delete_driver.h"
#include "removal/boot_delete_list.h"
#include "sys/change_refusals.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/pending_delete.h"
#include "sys/registry.h"
#include "sys/services.h"

namespace nox {
namespace {

bool IsWriteProtect(Status status) { return status == StatusFromWin32(win32_error::kWriteProtect); }

// The strings of a REG_MULTI_SZ value, each up to its zero.
std::vector<std::wstring> MultiStrings(const std::vector<std::uint8_t>& data) {
  std::vector<std::wstring> strings;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    if (data[i] != 0 || data[i + 1] != 0) continue;
    strings.push_back(sys::DecodeRegistryString(std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(start),
                                                                          data.begin() + static_cast<std::ptrdiff_t>(i + 2))));
    start = i + 2;
  }
  return strings;
}

// Whether the system's pending list deletes `path` already. The system adds a pair as often
// as it is asked to, and a file that stays through scan after scan before the restart would
// be listed once per scan.
bool PendingDeletionListed(const std::wstring& path) {
  sys::RegistryKey key;
  sys::RegistryValue value;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, sys::kSessionManagerKey, false, &key)) ||
      Failed(key.QueryValue(sys::kPendingRenameValue, &value)) || value.type != sys::kRegMultiSz) {
    return false;
  }
  const std::wstring_view wanted = PlainFormOf(path);
  const std::vector<std::wstring> strings = MultiStrings(value.data);
  // Pairs of an object-manager path and a target, empty for a deletion, up to an empty source.
  for (std::size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
    std::wstring_view source = strings[i];
    if (source.starts_with(sys::kObjectPathPrefix)) source.remove_prefix(std::size(sys::kObjectPathPrefix) - 1);
    if (strings[i + 1].empty() && EqualsNoCase(PlainFormOf(source), wanted)) return true;
  }
  return false;
}

// Either list deletes the file at the next start; a file on neither stays, and saying it was
// left for the next start would report a removal that never happens.
RemovalOutcome::Result DeleteAtNextStart(const std::wstring& path) {
  const bool pending = PendingDeletionListed(path) || Succeeded(sys::ScheduleDeleteAtRestart(path));
  const bool listed = Succeeded(AddToBootDeleteList(path));
  return pending || listed ? RemovalOutcome::kDeferred : RemovalOutcome::kKept;
}

bool IsNotFound(std::uint32_t error) {
  return error == win32_error::kFileNotFound || error == win32_error::kPathNotFound;
}

// What becomes of a removal whose file could not be opened, as the open's failure `opened`
// tells: absent (no file there now: it went another way, or a folder took its name), left for
// the next start (held by another process, or its own mode or ACL keeps this process out,
// `denied_itself`) or refused. A path that cannot be reached, as through a link swapped in for
// one of its folders, is refused, never taken as gone: the file may well be there under
// another name.
RemovalOutcome::Result OutcomeOfFailedOpen(const std::wstring& path, Status opened, bool denied_itself) {
  const std::uint32_t error = Win32ErrorOf(opened);
  if (IsNotFound(error)) return RemovalOutcome::kAbsent;
  // Windows opens for deletion only what the medium lets it delete.
  if (error == win32_error::kWriteProtect) return RemovalOutcome::kWriteProtected;
  const std::uint32_t attributes = sys::GetAttributes(path);
  if (attributes == sys::kInvalidAttributes) {
    return IsNotFound(sys::LastError()) ? RemovalOutcome::kAbsent : RemovalOutcome::kRefused;
  }
  const bool folder = (attributes & sys::kAttrDirectory) != 0 && (attributes & sys::kAttrReparsePoint) == 0;
  if (folder) return RemovalOutcome::kAbsent;
  // Held by another process without sharing, or closed to this process by its own rights:
  // the boot-time deletion, which runs with the system's, may remove it. Either open got as
  // far as the file itself, so every folder on the way was opened beneath the root with no
  // link: the path scheduled is one that stays on its drive.
  return error == win32_error::kSharingViolation || denied_itself ? RemovalOutcome::kDeferred
                                                                   : RemovalOutcome::kRefused;
}

// Whether the held file is beyond what `rule` removes. One whose size cannot be read is not.
bool TooLarge(const sys::CheckedFile& file, BackupRule rule) {
  std::uint64_t size = 0;
  return rule == BackupRule::kRequired && Succeeded(file.Size(&size)) && size > kLargestFormFoundFile;
}

// Whether the backup `rule` asks for could be made, as far as can be told before it is tried.
bool BackupForeseen(const sys::CheckedFile& file, BackupRule rule) {
  std::uint64_t size = 0;
  return rule != BackupRule::kRequired || (Succeeded(file.Size(&size)) && BackupCouldTake(size));
}

}  // namespace

RemovalOutcome RemoveNowOrAtReboot(const std::wstring& path, BackupRule rule, ThreatKind kind) {
  RemovalOutcome outcome;
  sys::CheckedFile file;
  bool denied_itself = false;
  if (const Status opened = sys::CheckedFile::Open(path, &file, &denied_itself); Failed(opened)) {
    outcome.result = OutcomeOfFailedOpen(path, opened, denied_itself);
    if (outcome.result == RemovalOutcome::kDeferred) outcome.result = DeleteAtNextStart(path);
    return outcome;
  }
  if (TooLarge(file, rule)) {
    outcome.result = RemovalOutcome::kTooLarge;
    return outcome;
  }
  // A file that must be backed up and cannot be is left exactly as it is, its attributes too.
  if (!BackupForeseen(file, rule)) {
    outcome.result = RemovalOutcome::kKept;
    return outcome;
  }
  const std::uint32_t attributes = file.Attributes();
  // Read-only is what usually stands in the way; where it cannot be cleared, the deletion says.
  // A medium that takes no change at all says so here, before a backup of a file that stays.
  if (IsWriteProtect(file.SetAttributes(sys::kAttrNormal))) {
    outcome.result = RemovalOutcome::kWriteProtected;
    return outcome;
  }
  BackupCopy backup;
  if (rule != BackupRule::kNone) backup = BackupFile(file, path, {kind, attributes});
  outcome.backup = backup.path;
  if (rule == BackupRule::kRequired && outcome.backup.empty()) {
    static_cast<void>(file.SetAttributes(attributes));
    outcome.result = RemovalOutcome::kKept;
    return outcome;
  }
  const Status deleted = file.Delete();
  if (Succeeded(deleted)) return outcome;
  if (IsWriteProtect(deleted)) {
    // The file stays as it was, and a copy of it would only fill the backup folder scan after
    // scan.
    static_cast<void>(file.SetAttributes(attributes));
    if (!backup.earlier && !backup.path.empty()) DiscardBackup(backup.path);
    outcome.backup.clear();
    outcome.result = RemovalOutcome::kWriteProtected;
    return outcome;
  }
  // Only the path of a file that was opened beneath its drive's root with no link on the way
  // is ever scheduled.
  outcome.result = DeleteAtNextStart(path);
  if (outcome.result == RemovalOutcome::kKept) static_cast<void>(file.SetAttributes(attributes));
  return outcome;
}

RemovalOutcome::Result PredictRemoval(const std::wstring& path, BackupRule rule) {
  sys::CheckedFile file;
  bool denied_itself = false;
  if (const Status opened = sys::CheckedFile::Open(path, &file, &denied_itself); Failed(opened)) {
    return OutcomeOfFailedOpen(path, opened, denied_itself);
  }
  if (TooLarge(file, rule)) return RemovalOutcome::kTooLarge;
  if (!BackupForeseen(file, rule)) return RemovalOutcome::kKept;
  if (sys::IsOnReadOnlyMedium(path)) return RemovalOutcome::kWriteProtected;
  // The real removal's deletion is refused, and the file is left for the next start.
  if (file.DeletionKeptByReadOnly()) return RemovalOutcome::kDeferred;
  return RemovalOutcome::kGone;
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
  if (list.Contains(path)) return kOk;
  if (list.count() >= kBootListMaxEntries) return kFail;
  if (Failed(list.Add(path))) return kFail;
  return Succeeded(key.SetValue(kBootListValueName, sys::kRegBinary, list.Serialize())) ? kOk : kFail;
}

}  // namespace nox
