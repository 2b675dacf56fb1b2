/*
 * Answers requests for drive changes with the status a real run is expected to give, and records
 * them instead of making them. A change method typically checks the present state, then hands the
 * action to Record, which translates its paths through the planned renames and files them for
 * later questions. Exists, ChangedBefore and WasUnhidden consult those lists, so the order of
 * calls shapes their answers. BeginRequest empties the whole plan. One mutex guards all of it;
 * methods ending in Locked expect the caller to hold it.
 */
#include "removal/planned_drive_changes.h"

#include <algorithm>

#include "fs/verbatim_path.h"
#include "removal/process_termination.h"
#include "removal/registry_value_deletion.h"
#include "settings/usb_write_protection.h"
#include "sys/change_refusals.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

// `path` lies at or below `folder` (both plain forms).
bool IsAtOrBelow(std::wstring_view path, std::wstring_view folder) {
  if (path.size() < folder.size() || !EqualsNoCase(path.substr(0, folder.size()), folder)) return false;
  // The next character must be a separator, so "E:\ab" does not count as lying below "E:\a".
  return path.size() == folder.size() || path[folder.size()] == L'\\';
}

// The name a dry run's report gives the setting.
constexpr wchar_t kUsbWriteProtectionSetting[] = L"write protection of USB drives";

}  // namespace

void PlannedDriveChanges::BeginRequest() {
  std::lock_guard lock(mutex_);
  actions_.clear();
  removed_.clear();
  unhidden_.clear();
  immunised_.clear();
  // A rename left over would go on translating the paths of the next request.
  renames_.clear();
}

RemovalOutcome PlannedDriveChanges::RemoveFile(const std::wstring& path, BackupRule rule, ThreatKind kind) {
  CountChange();
  RemovalOutcome outcome;
  outcome.result = PredictRemoval(path, rule);
  // Any other outcome records nothing, so the plan goes on as if the path had not been touched.
  if (outcome.result == RemovalOutcome::kDeferred) {
    Record(PlannedActionType::kSchedule, path, kind, ThreatKindReason(kind));
  } else if (outcome.result == RemovalOutcome::kGone) {
    Record(PlannedActionType::kDelete, path, kind, ThreatKindReason(kind));
  }
  return outcome;
}

void PlannedDriveChanges::RemoveEmptiedFolder(const std::wstring& folder, ThreatKind kind) {
  CountChange();
  if (sys::IsOnReadOnlyMedium(folder)) return;
  Record(PlannedActionType::kDelete, folder, kind, "emptied folder");
}

Status PlannedDriveChanges::EndProcesses(const std::wstring& path, ThreatKind kind) {
  CountChange();
  // The system names a process's image in the plain form.
  const std::wstring plain(PlainFormOf(path));
  if (FindThreatProcess(plain) == 0) return kFalse;
  Record(PlannedActionType::kEndProcess, plain, kind, "runs the threat");
  return kOk;
}

Status PlannedDriveChanges::Unhide(const std::wstring& path, std::string_view reason) {
  CountChange();
  // The attributes of a file with other names belong to every name: a real run leaves them.
  const std::wstring reachable = ReachablePath(path);
  if (sys::IsOnReadOnlyMedium(reachable) || sys::HasOtherNames(reachable)) return kFail;
  Record(PlannedActionType::kUnhide, path, std::nullopt, reason);
  return kOk;
}

Status PlannedDriveChanges::RenameFolder(std::wstring* folder, const std::wstring& name, std::string_view reason) {
  CountChange();
  if (sys::IsOnReadOnlyMedium(ReachablePath(*folder))) {
    *folder = name;
    return kFail;
  }
  if (!sys::PathExists(ReachablePath(name))) {
    // The folder stays where it is and is checked and walked there, named as a real run names it.
    Record(PlannedActionType::kRename, *folder, std::nullopt, reason, name);
    // Only after the action is recorded: Record translates paths through the renames, and would
    // otherwise give the old path as the new one.
    AddRename(*folder, name);
    return kOk;
  }
  // With "E:\Docs" taken and a tick count of 51200, the target is "E:\Docs_51200". No rename is
  // remembered, because the walk goes on under the name already in use.
  Record(PlannedActionType::kRename, *folder, std::nullopt, reason, name + L"_" + std::to_wstring(sys::TickCount()));
  *folder = name;
  return kFail;
}

Status PlannedDriveChanges::MoveFile(const std::wstring& from, const std::wstring& to, std::string_view reason) {
  CountChange();
  // Exists asks the plan too, so a target whose deletion was planned earlier counts as free.
  if (Exists(to) || sys::IsOnReadOnlyMedium(from)) return kFail;
  Record(PlannedActionType::kRename, from, std::nullopt, reason, to);
  return kOk;
}

Status PlannedDriveChanges::Immunise(const std::wstring& path, std::string_view reason) {
  CountChange();
  // A second immunisation of one path fails here, because the first one already makes Exists true.
  if (Exists(path) || sys::IsOnReadOnlyMedium(path)) return kFail;
  Record(PlannedActionType::kImmunise, path, std::nullopt, reason);
  return kOk;
}

Status PlannedDriveChanges::DeleteRegistryValue(sys::RegistryRoot root, const std::wstring& subkey,
                                                const std::wstring& name, ThreatKind kind, std::string_view reason) {
  CountChange();
  sys::RegistryKey key;
  sys::RegistryValue value;
  if (Failed(sys::RegistryKey::Open(root, subkey, false, &key)) || Failed(key.QueryValue(name, &value))) return kFail;
  Record(PlannedActionType::kDelete, RegistryValuePath(root, subkey, name), kind, reason);
  return kOk;
}

Status PlannedDriveChanges::SetUsbWriteProtection(std::uint32_t value, int os_class) {
  CountChange();
  // A refusal foreseen here is returned before anything is recorded, so the report does not list
  // the setting as changed.
  if (const Status foreseen = ForeseeUsbReadOnly(os_class); Failed(foreseen)) return foreseen;
  Record(PlannedActionType::kSetting, kUsbWriteProtectionSetting, std::nullopt, "asked by the user",
         value == 1 ? L"on" : L"off");
  return kFalse;
}

Status PlannedDriveChanges::RunCompiler(const std::wstring&, const std::vector<std::wstring>&, std::uint32_t,
                                        std::uint32_t*) {
  // What the compiler would write cannot be foreseen, and a dry run writes nothing.
  return kFail;
}

void PlannedDriveChanges::Record(PlannedActionType type, const std::wstring& path, std::optional<ThreatKind> kind,
                                 std::string_view reason, const std::wstring& target) {
  std::lock_guard lock(mutex_);
  // The mutex is already held and is not recursive, so the Locked form is the one to call here.
  PlannedAction action{type, CurrentPathLocked(path), target.empty() ? std::wstring() : CurrentPathLocked(target),
                       kind, std::string(reason)};
  if (type == PlannedActionType::kDelete || type == PlannedActionType::kSchedule) {
    removed_.emplace_back(PlainFormOf(action.path));
  } else if (type == PlannedActionType::kUnhide) {
    unhidden_.emplace_back(PlainFormOf(action.path));
  } else if (type == PlannedActionType::kImmunise) {
    immunised_.emplace_back(PlainFormOf(action.path));
  }
  actions_.push_back(std::move(action));
}

bool PlannedDriveChanges::Exists(const std::wstring& path) const {
  std::lock_guard lock(mutex_);
  // Asked first, because a path planned for deletion and then immunised stands in both lists and
  // must count as present.
  if (ListsLocked(immunised_, path)) return true;
  return sys::PathExists(path) && !ListsLocked(removed_, path);
}

bool PlannedDriveChanges::ChangedBefore(const std::wstring& path) const {
  std::lock_guard lock(mutex_);
  return ListsLocked(removed_, path) || ListsLocked(immunised_, path);
}

bool PlannedDriveChanges::WasUnhidden(const std::wstring& path) const {
  std::lock_guard lock(mutex_);
  return ListsLocked(unhidden_, path);
}

bool PlannedDriveChanges::ListsLocked(const std::vector<std::wstring>& paths, const std::wstring& path) const {
  // The lists hold planned names, so the path asked about is translated before it is compared.
  const std::wstring planned = CurrentPathLocked(path);
  const std::wstring_view plain = PlainFormOf(planned);
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::wstring& listed) { return EqualsNoCase(listed, plain); });
}

void PlannedDriveChanges::AddRename(const std::wstring& present, const std::wstring& planned) {
  std::lock_guard lock(mutex_);
  renames_.emplace_back(PlainFormOf(present), PlainFormOf(planned));
}

std::wstring PlannedDriveChanges::CurrentPath(const std::wstring& path) const {
  std::lock_guard lock(mutex_);
  return CurrentPathLocked(path);
}

std::wstring PlannedDriveChanges::CurrentPathLocked(const std::wstring& path) const {
  std::wstring plain(PlainFormOf(path));
  const bool verbatim = plain.size() != path.size();
  bool renamed = false;
  // Both names of a rename are present names; a folder renamed inside a renamed folder comes
  // later, so the latest rename is applied first and the outer one then sees the inner's name.
  for (auto it = renames_.rbegin(); it != renames_.rend(); ++it) {
    const auto& [present, planned] = *it;
    if (!IsAtOrBelow(plain, present)) continue;
    // With "E:\a" renamed to "E:\x" and then "E:\a\b" to "E:\a\y", the path "E:\a\b\f" becomes
    // "E:\a\y\f" and then "E:\x\y\f". Oldest first would stop at "E:\x\b\f", which the inner
    // rename no longer matches.
    plain = planned + plain.substr(present.size());
    renamed = true;
  }
  if (!renamed) return path;
  // A path given in the \\?\ form comes back in the form a real run's walk would pass on.
  return verbatim ? ReachablePath(plain) : plain;
}

std::vector<PlannedAction> PlannedDriveChanges::Actions() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so later records cannot change it in the caller's hands.
  return actions_;
}

}  // namespace nox
