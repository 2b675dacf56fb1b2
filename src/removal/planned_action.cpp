/*
 * Maps each action type to the fixed word a report shows for it.
 */
#include "removal/planned_action.h"

namespace nox {

const char* PlannedActionName(PlannedActionType type) {
  switch (type) {
    case PlannedActionType::kDelete: return "delete";
    case PlannedActionType::kUnhide: return "unhide";
    case PlannedActionType::kRename: return "rename";
    case PlannedActionType::kImmunise: return "immunise";
    case PlannedActionType::kEndProcess: return "end-process";
    case PlannedActionType::kSchedule: return "schedule";
    case PlannedActionType::kSetting: return "set";
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above.
  return "";
}

}  // namespace nox
