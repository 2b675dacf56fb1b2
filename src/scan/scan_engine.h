// What the scan worker runs: the request modes, the busy and stop flags, the result counters,
// what a request leaves for the window (the write protection's flags, the Delphi repair's
// outcome) and the collaborators, each handed the scan context and the collaborators it uses.
// The controller shares it with its worker thread, and it shares the removal log, so that a
// worker that outlives the controller's shutdown never touches freed memory (see
// ScanController::Shutdown).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clean/file_check.h"
#include "clean/usb_drive_cleaner.h"
#include "detect/file_detector.h"
#include "detect/threat_kind.h"
#include "fs/drive_enumerator.h"
#include "fs/known_path_list.h"
#include "log/logger.h"
#include "removal/delphi_repair_status.h"
#include "removal/drive_changes.h"
#include "removal/removal_record.h"
#include "removal/removal_report.h"
#include "removal/scan_context.h"
#include "removal/scan_tally.h"
#include "removal/threat_removal.h"
#include "repair/process_scanner.h"
#include "repair/system_repair.h"
#include "scan/manual_reset_event.h"
#include "scan/request_done_sink.h"
#include "scan/scan_counters.h"
#include "sys/status.h"

namespace nox {

// The request a StartRequest asks for; any other value runs nothing. kModeScanOneDrive runs
// only through StartDriveScan, which names its drive.
enum ScanMode : std::int32_t {
  kModeQuickScan = 0,
  kModeFullScan = 1,
  kModeQuickScanWriteProtect = 2,  // the page's write-protect option; scans like mode 0
  kModeFullScanWriteProtect = 3,
  kModeOpenRemovableDrives = 4,
  kModeScanOneDrive = 5,  // the drive StartDriveScan names, as the USB request scans each drive
};

// ScanRemovableDrives' and OpenRemovableDrives' result when there is nothing to scan now.
inline constexpr Status kNothingToScan = 15;

class ScanEngine {
 public:
  // `mode` holds for every request: a dry run (kPlan) changes nothing and plans its actions.
  // `log` takes a line for every file removed; a dry run's is never opened and takes none. The
  // engine shares it, so that a worker left running at shutdown still has it.
  ScanEngine(ChangeMode mode, std::shared_ptr<ZLogger> log);
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  // Loads what the collaborators need. kFail, after telling the
  // user and offering the download page, when the known-path list is unusable: then no
  // request may ever run.
  Status Prepare(RequestDoneSink* window);
  // After this no end-of-request command reaches the window.
  void ForgetWindow();

  // kFail while busy; otherwise marks busy, stores the mode and wakes the worker.
  Status StartRequest(std::int32_t mode);
  // kFail while busy; otherwise starts kModeScanOneDrive on `drive`.
  Status StartDriveScan(const DriveEntry& drive);
  Status RequestStop();
  bool IsBusy() const { return busy_; }
  Status GetCounters(ScanCounters* out) const;
  // The live counters, for progress shown while a request runs.
  const ScanTally& Tally() const { return tally_; }
  Status AddArrivedDrive(const wchar_t* root);
  // Clears the awaited re-plug first: a device removal is the re-plug it waited for.
  Status PruneArrivedDrives();

  // What the last request left of the drives' write protection: true when it scanned
  // write-protected drives without removing anything, and true when it switched the
  // protection off, which takes effect only once the drive is plugged in again (USB requests
  // wait for a device removal until then).
  bool ReadOnlyScan() const { return read_only_scan_; }
  bool ReplugAwaited() const { return replug_awaited_; }
  // Sets both as a request sets them, for a window tested without a worker.
  void SetProtectionFlags(bool read_only_scan, bool replug_awaited) {
    read_only_scan_ = read_only_scan;
    replug_awaited_ = replug_awaited;
  }
  // What the Delphi repair and the file check learnt of the Induc virus; kept across requests
  // until the window has told the user of a removal (ForgetDelphiRepair).
  DelphiRepairStatus DelphiRepair() const { return delphi_status_; }
  void ForgetDelphiRepair() { delphi_status_ = DelphiRepairStatus::kNothingFound; }

  // The worker thread's loop: one request per wake-up, until StopWorker.
  void RunWorker();
  // Asks the worker to end at its next stop check and to leave its loop afterwards.
  void StopWorker();
  // True when the worker left its loop within `limit`.
  bool WaitForWorkerEnd(std::chrono::milliseconds limit);

  // The controller's removal services, on whatever thread calls them: one named file or a
  // folder with everything below it, through the one removal (Occasion::kNamed).
  Status DeleteThreatFile(const std::wstring& path, ThreatKind kind) {
    return removal_.Remove({path, kind, Occasion::kNamed});
  }
  Status DeleteThreatTree(const std::wstring& path, ThreatKind kind) { return removal_.RemoveTree(path, kind); }
  // The files removed (or deferred) since the current or last request started.
  std::vector<RemovalRecord> GetRemovals() const { return report_.Records(); }
  // Before Prepare: whether the root sweeps immunise removable drives.
  void SetImmunise(bool immunise) { usb_cleaner_.SetImmunise(immunise); }
  // Before Prepare: the threads the drive walks read files with (see UsbDriveCleaner).
  void SetReadAheadThreads(int threads) { usb_cleaner_.SetReadAheadThreads(threads); }
  // The actions the current or last request of a dry run would have taken, or the unhides and
  // immunisations a real one made, in order.
  std::vector<PlannedAction> GetPlannedActions() const { return changes_->Actions(); }

 private:
  Status RunRequest(std::int32_t mode);
  Status QuickScan();
  Status FullScan();
  Status OpenRemovableDrives();
  Status ScanRemovableDrives(const DriveList& drives, bool open);
  void PostRequestDone();

  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_requested_{false};
  ManualResetEvent wake_event_;
  std::atomic<std::int32_t> mode_{0};
  // Written before the worker is woken for kModeScanOneDrive, read by it only after.
  DriveEntry one_drive_;

  std::mutex window_mutex_;
  RequestDoneSink* window_ = nullptr;

  std::mutex worker_end_mutex_;
  std::condition_variable worker_ended_;
  bool worker_end_ = false;

  // Written by the worker (and the awaited re-plug by a device removal), read by the window
  // after a request; the collaborators see them through their context and the removal only.
  std::atomic<bool> read_only_scan_{false};
  std::atomic<bool> replug_awaited_{false};
  std::atomic<DelphiRepairStatus> delphi_status_{DelphiRepairStatus::kNothingFound};

  // The collaborators, in the order they are made: each takes only what is made before it.
  std::shared_ptr<ZLogger> log_;
  ScanTally tally_;
  RemovalReport report_;
  FileDetector detector_;
  // Chosen once, when the engine is made; nothing asks which afterwards.
  std::unique_ptr<DriveChanges> changes_;
  ThreatRemoval removal_{tally_, read_only_scan_, detector_, *changes_};
  ScanContext context_{stop_requested_, tally_, removal_, delphi_status_, *changes_};
  FileCheck file_check_{context_, detector_};
  SystemRepair system_repair_{context_};
  ProcessScanner process_scanner_{context_, file_check_};
  UsbDriveCleaner usb_cleaner_{context_, file_check_};
  DriveEnumerator drives_;
  KnownPathList known_paths_;
};

}  // namespace nox
