// One action of a scan as its report lists it: what a dry run would do, or an unhide or an
// immunisation a real run made.
#pragma once

#include <optional>
#include <string>

#include "detect/threat_kind.h"

namespace nox {

enum class PlannedActionType { kDelete, kUnhide, kRename, kImmunise, kEndProcess, kSchedule, kSetting };

// The action's name in the report: "delete", "unhide", "rename", "immunise", "end-process",
// "schedule", "set" (a setting of the machine, its path the setting's name and its target the
// new value).
const char* PlannedActionName(PlannedActionType type);

struct PlannedAction {
  PlannedActionType type = PlannedActionType::kDelete;
  std::wstring path;    // as a real run would name it, after the renames planned before it
  std::wstring target;  // a rename's new path; empty for every other action
  std::optional<ThreatKind> kind;  // the removal's kind; none for an unhide, a rename, an immunisation
  std::string reason;   // why the scan would act, in a few words
};

}  // namespace nox
