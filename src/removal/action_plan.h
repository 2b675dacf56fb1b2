// The actions of a dry run. Every place where a scan would change something (a deletion, an
// attribute, a name, an immunisation, a process, a registry value, the boot-time list) asks the
// plan first: in a real run the plan is idle and the change is made; in a dry run the plan
// records the action, in order, and the change is not made. The plan also remembers what a real
// run would have removed or renamed by then, so that later decisions (an immunisation of a path
// that would be free, the checks inside a folder that would carry another name) come out as in
// a real run. Dry or real, the plan counts the changes asked of it, so that what was read
// before a change can be told from what was read after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detect/threat_kind.h"

namespace nox {

enum class PlannedActionType { kDelete, kUnhide, kRename, kImmunise, kEndProcess, kSchedule };

// The action's name in the report: "delete", "unhide", "rename", "immunise", "end-process",
// "schedule".
const char* PlannedActionName(PlannedActionType type);

struct PlannedAction {
  PlannedActionType type = PlannedActionType::kDelete;
  std::wstring path;    // as a real run would name it, after the renames planned before it
  std::wstring target;  // a rename's new path; empty for every other action
  std::optional<ThreatKind> kind;  // the removal's kind; none for an unhide, a rename, an immunisation
  std::string reason;   // why the scan would act, in a few words
};

class ActionPlan {
 public:
  // Set before the first request, for the life of the process.
  void SetDryRun(bool dry_run) { dry_run_ = dry_run; }
  bool dry_run() const { return dry_run_; }
  // Forgets the actions, removals and renames of the last request.
  void Clear();

  // False in a real run: the caller acts. True in a dry run, where the action is recorded and
  // the caller must not act (and counts what a real run would count). Counts as a change either way.
  bool Intercept(PlannedActionType type, const std::wstring& path, std::optional<ThreatKind> kind,
                 std::string_view reason, const std::wstring& target = {});
  // Whether `path` is there now and, in a dry run, has not been planned for removal; an
  // immunisation planned at `path` is there.
  bool WouldExist(const std::wstring& path) const;
  // Whether a dry run has planned the removal of `path`, or an immunisation in its place:
  // either way the file found there now would be gone (never in a real run).
  bool ChangedBefore(const std::wstring& path) const;
  // Whether a dry run has planned to show `path` again already (never in a real run).
  bool WasUnhidden(const std::wstring& path) const;
  // A folder that a real run renames from `present` to `planned` but that a dry run leaves:
  // the actions recorded below it name it as `planned`.
  void AddRename(const std::wstring& present, const std::wstring& planned);
  // The name a real run would give `path` (unchanged in a real run).
  std::wstring PlannedPath(const std::wstring& path) const;

  // A real run's unhide or immunisation, once made: listed among the actions as a dry run
  // would list it, so that the report of a real run names them too. Nothing in a dry run.
  void RecordDone(PlannedActionType type, const std::wstring& path, std::string_view reason);

  // A dry run's planned actions, or a real run's unhides and immunisations done.
  std::vector<PlannedAction> Actions() const;

  // A change about to be made where no action is intercepted (a real run's removal or rename).
  void CountChange() { changes_.fetch_add(1); }
  // The changes asked for so far, by any thread: equal before and after a step when that step
  // changed nothing on any drive.
  std::uint64_t ChangesAsked() const { return changes_.load(); }

 private:
  std::wstring PlannedPathLocked(const std::wstring& path) const;
  // Whether one of `paths` (plain forms) names `path` as a real run would name it.
  bool ListsLocked(const std::vector<std::wstring>& paths, const std::wstring& path) const;

  std::atomic<bool> dry_run_{false};
  std::atomic<std::uint64_t> changes_{0};
  // The removal services are called on the worker thread and on the window's.
  mutable std::mutex mutex_;
  std::vector<PlannedAction> actions_;
  std::vector<std::wstring> removed_;   // plain forms, as a real run would name them
  std::vector<std::wstring> unhidden_;  // plain forms, as a real run would name them
  std::vector<std::wstring> immunised_;  // plain forms, as a real run would name them
  std::vector<std::pair<std::wstring, std::wstring>> renames_;  // present and planned plain forms
};

}  // namespace nox
