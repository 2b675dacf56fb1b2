#include "removal/action_plan.h"

#include <algorithm>

#include "fs/verbatim_path.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

// `path` lies at or below `folder` (both plain forms).
bool IsAtOrBelow(std::wstring_view path, std::wstring_view folder) {
  if (path.size() < folder.size() || !EqualsNoCase(path.substr(0, folder.size()), folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == L'\\';
}

}  // namespace

const char* PlannedActionName(PlannedActionType type) {
  switch (type) {
    case PlannedActionType::kDelete: return "delete";
    case PlannedActionType::kUnhide: return "unhide";
    case PlannedActionType::kRename: return "rename";
    case PlannedActionType::kImmunise: return "immunise";
    case PlannedActionType::kEndProcess: return "end-process";
    case PlannedActionType::kSchedule: return "schedule";
  }
  return "";
}

void ActionPlan::Clear() {
  std::lock_guard lock(mutex_);
  actions_.clear();
  removed_.clear();
  unhidden_.clear();
  immunised_.clear();
  renames_.clear();
}

bool ActionPlan::Intercept(PlannedActionType type, const std::wstring& path, std::optional<ThreatKind> kind,
                           std::string_view reason, const std::wstring& target) {
  CountChange();
  if (!dry_run_) return false;
  std::lock_guard lock(mutex_);
  PlannedAction action{type, PlannedPathLocked(path), target.empty() ? std::wstring() : PlannedPathLocked(target), kind,
                       std::string(reason)};
  if (type == PlannedActionType::kDelete || type == PlannedActionType::kSchedule) {
    removed_.emplace_back(PlainFormOf(action.path));
  } else if (type == PlannedActionType::kUnhide) {
    unhidden_.emplace_back(PlainFormOf(action.path));
  } else if (type == PlannedActionType::kImmunise) {
    immunised_.emplace_back(PlainFormOf(action.path));
  }
  actions_.push_back(std::move(action));
  return true;
}

void ActionPlan::RecordDone(PlannedActionType type, const std::wstring& path, std::string_view reason) {
  if (dry_run_) return;
  std::lock_guard lock(mutex_);
  actions_.push_back({type, path, {}, std::nullopt, std::string(reason)});
}

bool ActionPlan::WouldExist(const std::wstring& path) const {
  if (!dry_run_) return sys::PathExists(path);
  std::lock_guard lock(mutex_);
  if (ListsLocked(immunised_, path)) return true;
  return sys::PathExists(path) && !ListsLocked(removed_, path);
}

bool ActionPlan::ChangedBefore(const std::wstring& path) const {
  if (!dry_run_) return false;
  std::lock_guard lock(mutex_);
  return ListsLocked(removed_, path) || ListsLocked(immunised_, path);
}

bool ActionPlan::WasUnhidden(const std::wstring& path) const {
  if (!dry_run_) return false;
  std::lock_guard lock(mutex_);
  return ListsLocked(unhidden_, path);
}

bool ActionPlan::ListsLocked(const std::vector<std::wstring>& paths, const std::wstring& path) const {
  const std::wstring planned = PlannedPathLocked(path);
  const std::wstring_view plain = PlainFormOf(planned);
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::wstring& listed) { return EqualsNoCase(listed, plain); });
}

void ActionPlan::AddRename(const std::wstring& present, const std::wstring& planned) {
  if (!dry_run_) return;
  std::lock_guard lock(mutex_);
  renames_.emplace_back(PlainFormOf(present), PlainFormOf(planned));
}

std::wstring ActionPlan::PlannedPath(const std::wstring& path) const {
  if (!dry_run_) return path;
  std::lock_guard lock(mutex_);
  return PlannedPathLocked(path);
}

std::wstring ActionPlan::PlannedPathLocked(const std::wstring& path) const {
  std::wstring plain(PlainFormOf(path));
  const bool verbatim = plain.size() != path.size();
  bool renamed = false;
  // Both names of a rename are present names; a folder renamed inside a renamed folder comes
  // later, so the latest rename is applied first and the outer one then sees the inner's name.
  for (auto it = renames_.rbegin(); it != renames_.rend(); ++it) {
    const auto& [present, planned] = *it;
    if (!IsAtOrBelow(plain, present)) continue;
    plain = planned + plain.substr(present.size());
    renamed = true;
  }
  if (!renamed) return path;
  // A path given in the \\?\ form comes back in the form a real run's walk would pass on.
  return verbatim ? ReachablePath(plain) : plain;
}

std::vector<PlannedAction> ActionPlan::Actions() const {
  std::lock_guard lock(mutex_);
  return actions_;
}

}  // namespace nox
