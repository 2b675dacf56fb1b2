#include "removal/real_drive_changes.h"

#include "fs/verbatim_path.h"
#include "log/logger.h"
#include "removal/backup.h"
#include "removal/folder_removal.h"
#include "removal/immunisation.h"
#include "removal/process_termination.h"
#include "removal/registry_value_deletion.h"
#include "settings/usb_write_protection.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/program_run.h"

namespace nox {

void RealDriveChanges::Prepare() {
  // Without the file a deferred deletion still goes to the system's own list.
  static_cast<void>(boot_driver_.ExtractDriver());
}

void RealDriveChanges::BeginRequest() {
  // Backups of earlier scans past their age and budget go before this scan makes its own.
  PruneBackups();
  std::lock_guard lock(mutex_);
  done_.clear();
}

RemovalOutcome RealDriveChanges::RemoveFile(const std::wstring& path, BackupRule rule, ThreatKind kind) {
  CountChange();
  return RemoveNowOrAtReboot(path, rule, kind);
}

void RealDriveChanges::RemoveEmptiedFolder(const std::wstring& folder, ThreatKind) {
  CountChange();
  RemoveListedFolder(folder);
}

Status RealDriveChanges::EndProcesses(const std::wstring& path, ThreatKind) {
  CountChange();
  return KillProcessByPath(path);
}

Status RealDriveChanges::Unhide(const std::wstring& path, std::string_view reason) {
  CountChange();
  const Status made = sys::SetAttributes(ReachablePath(path), sys::kAttrNormal);
  if (made == kOk) ListDone(PlannedActionType::kUnhide, path, reason);
  return made == kOk ? kOk : kFail;
}

Status RealDriveChanges::RenameFolder(std::wstring* folder, const std::wstring& name, std::string_view) {
  CountChange();
  const std::wstring from = ReachablePath(*folder);
  const Status moved = sys::MoveFileTo(from, ReachablePath(name), false);
  // The name is taken, usually by the folder the worm copied: ours moves aside to a new name,
  // and the walk goes on with the name the user knows.
  if (Failed(moved)) {
    static_cast<void>(sys::MoveFileTo(from, ReachablePath(name + L"_" + std::to_wstring(sys::TickCount())), false));
  }
  *folder = name;
  return Succeeded(moved) ? kOk : kFail;
}

Status RealDriveChanges::MoveFile(const std::wstring& from, const std::wstring& to, std::string_view) {
  CountChange();
  return Succeeded(sys::MoveFileTo(from, to, false)) ? kOk : kFail;
}

Status RealDriveChanges::Immunise(const std::wstring& path, std::string_view reason) {
  CountChange();
  if (Failed(ImmunisePath(path))) return kFail;
  ListDone(PlannedActionType::kImmunise, path, reason);
  return kOk;
}

Status RealDriveChanges::DeleteRegistryValue(sys::RegistryRoot root, const std::wstring& subkey,
                                             const std::wstring& name, ThreatKind, std::string_view) {
  CountChange();
  return nox::DeleteRegistryValue(name, root, subkey);
}

Status RealDriveChanges::SetUsbWriteProtection(std::uint32_t value, int os_class) {
  CountChange();
  return ApplyUsbReadOnly(value, os_class);
}

Status RealDriveChanges::RunCompiler(const std::wstring& compiler, const std::vector<std::wstring>& arguments,
                                     std::uint32_t limit_ms, std::uint32_t* exit_code) {
  CountChange();
  return sys::RunProgramAndWait(compiler, arguments, limit_ms, exit_code);
}

void RealDriveChanges::RecordRemoval(const RemovalRecord& record, bool logged) {
  const bool removed = record.status == RemovalStatus::kDeleted || record.status == RemovalStatus::kDeferred;
  if (logged && removed) {
    // A log that cannot be written does not undo the removal; the report still records it.
    static_cast<void>(log_.LogRemoval(record.md5.c_str(), record.crc32, record.path.c_str(),
                                      record.status == RemovalStatus::kDeleted ? kRemovalDeleted : kRemovalDeferred,
                                      record.kind));
  }
  report_.Add(record);
}

bool RealDriveChanges::Exists(const std::wstring& path) const { return sys::PathExists(path); }

std::vector<PlannedAction> RealDriveChanges::Actions() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void RealDriveChanges::ListDone(PlannedActionType type, const std::wstring& path, std::string_view reason) {
  std::lock_guard lock(mutex_);
  done_.push_back({type, path, {}, std::nullopt, std::string(reason)});
}

}  // namespace nox
