// The system repair collaborator. RepairSystem runs the Delphi repair (repair/delphi_repair.cpp)
// and then the repair of the worm that names itself after the machine
// (repair/machine_named_worm.cpp).
#pragma once

#include "removal/scan_context.h"
#include "sys/status.h"

namespace nox {

class SystemRepair {
 public:
  explicit SystemRepair(ScanContext& context) : context_(context) {}
  // The repair pass at the start of every quick scan; always kOk.
  Status RepairSystem();
  // Repairs every Delphi installation the registry lists and leaves the last one's result in
  // the context's Delphi status (unchanged when there is none); always kOk.
  Status RepairDelphi();
  // Ends the machine-named worm's processes and removes its files (kind 6), Startup shortcuts
  // and Run values, then immunises the paths of its files. The system32 steps and the Run
  // values need the Windows folder, the shortcuts the profile folder: each is skipped where
  // its folder is unknown (Linux without a Windows installation named). Always kOk.
  Status RepairMachineNamedWorm();

 private:
  ScanContext& context_;
};

}  // namespace nox
