// A real scan context for the collaborators' tests, wired as the controller wires it: the
// counters, the report list, the stop and read-only flags, the Delphi status, the detector,
// the removal log (not open until a test opens it), the removal and the file check, without a
// controller or a worker thread.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "clean/file_check.h"
#include "detect/file_detector.h"
#include "log/logger.h"
#include "removal/delphi_repair_status.h"
#include "removal/drive_changes.h"
#include "removal/removal_report.h"
#include "removal/scan_context.h"
#include "removal/scan_tally.h"
#include "removal/threat_removal.h"
#include "scan/scan_counters.h"

namespace nox::test {

struct ScanHarness {
  // A dry run's harness with kPlan: its changes are planned, never made.
  explicit ScanHarness(ChangeMode mode = ChangeMode::kMake) : changes(MakeDriveChanges(mode, report, log)) {}
  ScanHarness(const ScanHarness&) = delete;
  ScanHarness& operator=(const ScanHarness&) = delete;

  ScanCounters Counters() const { return CountersOf(tally); }
  std::vector<RemovalRecord> Removals() const { return report.Records(); }

  std::atomic<bool> stop{false};
  std::atomic<bool> read_only{false};
  std::atomic<DelphiRepairStatus> delphi_status{DelphiRepairStatus::kNothingFound};
  ScanTally tally;
  RemovalReport report;
  FileDetector detector;
  ZLogger log;
  std::unique_ptr<DriveChanges> changes;
  ThreatRemoval removal{tally, read_only, detector, *changes};
  ScanContext context{stop, tally, removal, delphi_status, *changes};
  FileCheck file_check{context, detector};
};

}  // namespace nox::test
