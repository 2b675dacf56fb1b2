// What the controller hands its collaborators (walkers, checks, sweeps, repairs) for one scan:
// the stop check, the counters, the one removal operation, the Delphi repair's outcome and the
// change seam through which every other change goes (made, or planned in a dry run). A
// collaborator holds this, never the controller, and is handed the other collaborators it
// uses, so that nothing below the controller reaches back into it.
#pragma once

#include <atomic>

#include "removal/delphi_repair_status.h"
#include "removal/drive_changes.h"
#include "removal/scan_tally.h"
#include "removal/threat_removal.h"

namespace nox {

struct ScanContext {
  // Set by the controller; checked between files, so that a removal in progress ends whole.
  const std::atomic<bool>& stop_requested;
  ScanTally& tally;
  ThreatRemoval& removal;
  std::atomic<DelphiRepairStatus>& delphi_status;
  DriveChanges& changes;

  bool StopRequested() const { return stop_requested.load(); }
};

}  // namespace nox
