// The system repair pass that starts every quick scan.
#include "repair/system_repair.h"

namespace nox {

Status SystemRepair::RepairSystem() {
  // Both always succeed; each repair's findings are in the counters and the report.
  static_cast<void>(RepairDelphi());
  static_cast<void>(RepairMachineNamedWorm());
  return kOk;
}

}  // namespace nox
