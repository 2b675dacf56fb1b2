// The system repair pass that starts every quick scan.
#include "repair/system_repair.h"

namespace nox {

Status SystemRepair::RepairSystem() {
  RepairDelphi();
  RepairMachineNamedWorm();
  return kOk;
}

}  // namespace nox
