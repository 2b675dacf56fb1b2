// The scan controller that the main window owns: it runs every long operation (quick scan,
// full scan, opening the USB drives) on one worker thread, one request at a time, and posts
// kIdScanDone to the window after each. The work itself and the collaborators' services live
// in ScanEngine, which the worker shares.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "log/logger.h"
#include "removal/delphi_repair_status.h"
#include "removal/drive_changes.h"
#include "removal/planned_action.h"
#include "removal/removal_record.h"
#include "scan/request_done_sink.h"
#include "scan/scan_counters.h"
#include "scan/scan_engine.h"
#include "scan/scan_ids.h"
#include "sys/status.h"

namespace nox {

class ScanController {
 public:
  // A dry run's controller (kPlan): every request changes nothing and only plans its actions.
  // `log` takes a line for every file removed (none while it is not open, as in a dry run).
  // The engine shares it with the front end that opened it: a worker left detached by Shutdown
  // may still write to it while the process exits.
  ScanController(ChangeMode mode, std::shared_ptr<ZLogger> log);
  ~ScanController();
  ScanController(const ScanController&) = delete;
  ScanController& operator=(const ScanController&) = delete;

  // Refused (kFail) once initialised. Loads the collaborators and starts the worker; when the
  // known-path list cannot be loaded the user is told, no worker is started and kFail returned.
  Status Init(RequestDoneSink* window);
  // Ends the worker at its next stop check, so that a removal in progress finishes whole. A
  // worker that does not end within a few seconds is left detached, still holding the engine,
  // and the process exits around it: kFalse then, else kOk.
  Status Shutdown();

  // kFail while a request is pending or running.
  Status StartRequest(std::int32_t mode) { return engine_->StartRequest(mode); }
  Status StartDriveScan(const DriveEntry& drive) { return engine_->StartDriveScan(drive); }
  // The flag stays set until the running request (or, when none runs, the next one) ends.
  Status RequestStop() { return engine_->RequestStop(); }
  bool IsBusy() const { return engine_->IsBusy(); }
  Status GetCounters(ScanCounters* out) const { return engine_->GetCounters(out); }
  const ScanTally& Tally() const { return engine_->Tally(); }
  Status AddArrivedDrive(const wchar_t* root) { return engine_->AddArrivedDrive(root); }
  Status PruneArrivedDrives() { return engine_->PruneArrivedDrives(); }
  // The last request scanned write-protected drives without removing anything.
  bool ReadOnlyScan() const { return engine_->ReadOnlyScan(); }
  // The write protection was switched off by a request: USB requests wait for a device removal.
  bool ReplugAwaited() const { return engine_->ReplugAwaited(); }
  // Sets both as a request sets them, for a window tested without a worker.
  void SetProtectionFlags(bool read_only_scan, bool replug_awaited) {
    engine_->SetProtectionFlags(read_only_scan, replug_awaited);
  }
  // What the requests learnt of the Induc virus, until ForgetDelphiRepair after its notice.
  DelphiRepairStatus DelphiRepair() const { return engine_->DelphiRepair(); }
  void ForgetDelphiRepair() { engine_->ForgetDelphiRepair(); }
  // A copy of the files removed by the current or last request.
  std::vector<RemovalRecord> GetRemovals() const { return engine_->GetRemovals(); }
  // Before Init: whether the root sweeps immunise removable drives (they do unless told not to).
  void SetImmunise(bool immunise) { engine_->SetImmunise(immunise); }
  // Before Init: the threads a drive walk reads files with; 0 (the default) follows the CPU.
  void SetReadAheadThreads(int threads) { engine_->SetReadAheadThreads(threads); }
  std::vector<PlannedAction> GetPlannedActions() const { return engine_->GetPlannedActions(); }

 private:
  bool initialised_ = false;
  std::shared_ptr<ScanEngine> engine_;
  std::thread worker_;
};

}  // namespace nox
