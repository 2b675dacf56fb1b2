// What the scan worker runs and what the collaborators call back: the request modes, the
// busy and stop flags, the result counters and the collaborators themselves. The controller
// shares it with its worker thread, so that a worker that outlives the controller's shutdown
// never touches freed memory (see ScanController::Shutdown).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "clean/autorun_analyzer.h"
#include "clean/usb_drive_cleaner.h"
#include "detect/file_scanner.h"
#include "detect/known_path_list.h"
#include "fs/drive_enumerator.h"
#include "repair/boot_delete_driver.h"
#include "repair/process_scanner.h"
#include "repair/system_repair.h"
#include "scan/manual_reset_event.h"
#include "scan/removal_record.h"
#include "scan/request_done_sink.h"
#include "scan/scan_counters.h"
#include "scan/threat_kind.h"
#include "sys/status.h"

namespace nox {

// The request a StartRequest asks for; any other value runs nothing.
enum ScanMode : std::int32_t {
  kModeQuickScan = 0,
  kModeFullScan = 1,
  kModeQuickScanWriteProtect = 2,  // the page's write-protect option; scans like mode 0
  kModeFullScanWriteProtect = 3,
  kModeOpenRemovableDrives = 4,
};

// ScanRemovableDrives' and OpenRemovableDrives' result when there is nothing to scan now.
inline constexpr Status kNothingToScan = 15;

class ScanEngine {
 public:
  ScanEngine();
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  // Hands the collaborators their owner and loads what they need. kFail, after telling the
  // user and offering the download page, when the known-path list is unusable: then no
  // request may ever run.
  Status Prepare(RequestDoneSink* window);
  // After this no end-of-request command reaches the window.
  void ForgetWindow();

  // kFail while busy; otherwise marks busy, stores the mode and wakes the worker.
  Status StartRequest(std::int32_t mode);
  Status RequestStop();
  bool IsBusy() const { return busy_; }
  Status GetCounters(ScanCounters* out) const;
  Status AddArrivedDrive(const wchar_t* root);
  // Clears g_replug_required first: a device removal is the re-plug it waited for.
  Status PruneArrivedDrives();

  // The worker thread's loop: one request per wake-up, until StopWorker.
  void RunWorker();
  // Asks the worker to end at its next stop check and to leave its loop afterwards.
  void StopWorker();
  // True when the worker left its loop within `limit`.
  bool WaitForWorkerEnd(std::chrono::milliseconds limit);

  // Called by the collaborators on the worker thread.
  bool IsStopRequested() const { return stop_requested_; }
  Status IncScanned() { return Add(kCounterScanned, 1); }
  Status IncFound() { return Add(kCounterFound, 1); }
  Status IncRepaired() { return Add(kCounterRepaired, 1); }
  Status IncHeuristic() { return Add(kCounterHeuristic, 1); }
  Status IncDeleted() { return Add(kCounterDeleted, 1); }
  Status IncDeferred() { return Add(kCounterDeferred, 1); }
  // One immunised drive root plus the `n` further paths immunised with it.
  Status AddImmunised(std::int32_t n) { return Add(kCounterImmunised, n + 1); }

  // The removal services (removal_services.cpp), on whatever thread calls them.
  // Removes one file: stops a process that runs it (unless kKindKeepProcesses), fingerprints
  // it, deletes it now or at the next start, counts and logs it (neither for kKindSilent).
  // kKindAutorun also makes its CRC-32 known-bad. kOk only when the file is gone now; kFail
  // for a missing path, a folder, a deferred deletion and every silent removal.
  Status DeleteThreatFile(const std::wstring& path, ThreatKind kind);
  // Removes a folder with everything below it: files through DeleteThreatFile, folders
  // deepest first without starting any program. kOk when the folder was listed, else kFail;
  // the single removals' outcomes do not change it.
  Status DeleteThreatTree(const std::wstring& path, ThreatKind kind);
  // The files removed (or deferred) since the current or last request started.
  std::vector<RemovalRecord> GetRemovals() const;
  // Lists one removal for the report; the file check removes files without DeleteThreatFile.
  void RecordRemoval(RemovalRecord record);
  const FileScanner& file_scanner() const { return file_scanner_; }
  // For the walkers, which hand every file to its CheckFile.
  FileScanner& file_scanner() { return file_scanner_; }
  SystemRepair& system_repair() { return system_repair_; }
  AutorunAnalyzer& autorun_analyzer() { return autorun_analyzer_; }

 private:
  Status Add(std::size_t index, std::int32_t n);
  Status RunRequest(std::int32_t mode);
  Status QuickScan();
  Status FullScan();
  Status OpenRemovableDrives();
  Status ScanRemovableDrives(const DriveList& drives, bool open);
  void PostRequestDone();

  std::atomic<bool> busy_{false};
  std::atomic<bool> stop_requested_{false};
  // Atomic so that the window's copy never reads a torn or racing value; a copy taken while the
  // worker counts may still mix older and newer counters.
  std::array<std::atomic<std::int32_t>, kScanCounterCount> counters_{};
  ManualResetEvent wake_event_;
  std::atomic<std::int32_t> mode_{0};

  std::mutex window_mutex_;
  RequestDoneSink* window_ = nullptr;

  std::mutex worker_end_mutex_;
  std::condition_variable worker_ended_;
  bool worker_end_ = false;

  mutable std::mutex removals_mutex_;
  std::vector<RemovalRecord> removals_;

  SystemRepair system_repair_;
  FileScanner file_scanner_;
  ProcessScanner process_scanner_;
  AutorunAnalyzer autorun_analyzer_;
  DriveEnumerator drives_;
  UsbDriveCleaner usb_cleaner_;
  KnownPathList known_paths_;
  BootDeleteDriver boot_driver_;
};

}  // namespace nox
