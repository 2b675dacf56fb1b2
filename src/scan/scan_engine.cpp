#include "scan/scan_engine.h"

#include <utility>

#include "repair/known_path_removal.h"
#include "scan/scan_ids.h"
#include "scan/scan_prompts.h"
#include "settings/usb_write_protection.h"
#include "sys/clock.h"
#include "sys/file_manager.h"
#include "sys/os_class.h"
#include "sys/program_start.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// Where a user whose copy of the program is damaged can get a fresh one.
constexpr wchar_t kDownloadPage[] = L"https://noxwatch.vardenic.example/download";

// The file manager needs a moment between drives, or several windows race for the front.
constexpr std::uint32_t kOpenDriveDelayMs = 1000;

}  // namespace

ScanEngine::ScanEngine(ChangeMode mode, std::shared_ptr<ZLogger> log)
    : log_(std::move(log)), changes_(MakeDriveChanges(mode, report_, *log_)) {}

Status ScanEngine::Prepare(RequestDoneSink* window) {
  {
    std::lock_guard lock(window_mutex_);
    window_ = window;
  }
  // Without its signature resource the detector examines files with an empty set.
  static_cast<void>(detector_.Load());
  detector_.LoadFolderIcons();
  if (Failed(known_paths_.Load())) {
    ShowScanNotice(ScanNotice::kProgramDamaged);
    static_cast<void>(sys::OpenWithDesktop(kDownloadPage));
    return kFail;
  }
  changes_->Prepare();
  return kOk;
}

void ScanEngine::ForgetWindow() {
  std::lock_guard lock(window_mutex_);
  window_ = nullptr;
}

Status ScanEngine::StartRequest(std::int32_t mode) {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return kFail;
  // The one-drive scan needs its drive, which only StartDriveScan gives; asked for here, it
  // runs nothing, as any other unknown mode.
  mode_ = mode == kModeScanOneDrive ? -1 : mode;
  wake_event_.Set();
  return kOk;
}

Status ScanEngine::StartDriveScan(const DriveEntry& drive) {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return kFail;
  one_drive_ = drive;
  mode_ = kModeScanOneDrive;
  wake_event_.Set();
  return kOk;
}

Status ScanEngine::RequestStop() {
  stop_requested_ = true;
  return kOk;
}

Status ScanEngine::GetCounters(ScanCounters* out) const {
  *out = CountersOf(tally_);
  return kOk;
}

Status ScanEngine::AddArrivedDrive(const wchar_t* root) { return drives_.AddArrivedDrive(root); }

Status ScanEngine::PruneArrivedDrives() {
  replug_awaited_ = false;
  return drives_.PruneArrivedDrives();
}

void ScanEngine::RunWorker() {
  while (wake_event_.Wait()) {
    tally_.Clear();
    report_.Clear();
    changes_->BeginRequest();
    // The request's outcome reaches the window through the counters and the report.
    static_cast<void>(RunRequest(mode_));
    // This order lets StartRequest refuse until the event is reset, so that no request is
    // lost and none runs twice.
    wake_event_.Reset();
    busy_ = false;
    stop_requested_ = false;
    PostRequestDone();
  }
  // The worker ends only at shutdown, and no check can run after it.
  detector_.ReleaseFolderIcons();
  {
    std::lock_guard lock(worker_end_mutex_);
    worker_end_ = true;
  }
  worker_ended_.notify_all();
}

void ScanEngine::StopWorker() {
  stop_requested_ = true;
  wake_event_.Close();
}

bool ScanEngine::WaitForWorkerEnd(std::chrono::milliseconds limit) {
  std::unique_lock lock(worker_end_mutex_);
  return worker_ended_.wait_for(lock, limit, [this] { return worker_end_; });
}

void ScanEngine::PostRequestDone() {
  std::lock_guard lock(window_mutex_);
  if (window_) window_->PostCommand(kIdScanDone);
}

Status ScanEngine::RunRequest(std::int32_t mode) {
  switch (mode) {
    case kModeQuickScan:
    case kModeQuickScanWriteProtect:
      return QuickScan();
    case kModeFullScan:
    case kModeFullScanWriteProtect:
      return FullScan();
    case kModeOpenRemovableDrives:
      return OpenRemovableDrives();
    case kModeScanOneDrive:
      return ScanRemovableDrives({one_drive_}, false);
    default:
      return kOk;
  }
}

Status ScanEngine::QuickScan() {
  Status r = system_repair_.RepairSystem();
  if (Failed(r)) return r;
  r = DeleteKnownPaths(context_, known_paths_);
  if (Failed(r)) return r;
  DriveList drives;
  // A list that cannot be read leaves nothing to scan, which the counters show.
  static_cast<void>(drives_.ListAll(drives));
  r = usb_cleaner_.SweepRoots(drives);
  if (Failed(r)) return r;
  drives.clear();
  static_cast<void>(drives_.ListByType(sys::DriveType::kRemovable, drives));
  if (!drives.empty()) {
    r = ScanRemovableDrives(drives, false);
    // A drive that could not be walked (an empty card-reader slot, a drive not ready) leaves
    // the processes still to be checked: only a stop ends the scan here.
    if (Failed(r) && stop_requested_) return r;
  }
  r = process_scanner_.ScanProcesses();
  if (Failed(r)) return r;
  return kOk;
}

Status ScanEngine::FullScan() {
  Status r = QuickScan();
  if (Failed(r) && stop_requested_) return r;
  DriveList drives;
  static_cast<void>(drives_.ListByType(sys::DriveType::kFixed, drives));
  static_cast<void>(drives_.ListByType(sys::DriveType::kRamdisk, drives));
  // Fixed drives and RAM disks had their roots swept by the quick scan already.
  if (!drives.empty()) r = usb_cleaner_.ScanDrives(drives);
  return r;
}

Status ScanEngine::OpenRemovableDrives() {
  if (replug_awaited_) {
    ShowScanNotice(ScanNotice::kReplugDrive);
    return kNothingToScan;
  }
  DriveList drives;
  static_cast<void>(drives_.ListByType(sys::DriveType::kRemovable, drives));
  if (drives.empty()) {
    ShowScanNotice(ScanNotice::kNoRemovableDrive);
    return kNothingToScan;
  }
  return ScanRemovableDrives(drives, true);
}

Status ScanEngine::ScanRemovableDrives(const DriveList& drives, bool open) {
  const std::int32_t found_before = tally_.found;
  const int os_class = sys::GetOsClass();
  const bool write_protected = IsUsbReadOnly(os_class);
  // Once lifting was refused (no right to), the user is not asked again in this request.
  bool lift_refused = false;
  if (open && write_protected) {
    read_only_scan_ = true;
    if (AskScanQuestion(ScanQuestion::kLiftReadOnlyBeforeScan)) {
      if (const Status lifted = changes_->SetUsbWriteProtection(0, os_class); Succeeded(lifted)) {
        ShowScanNotice(lifted == kOk ? ScanNotice::kReadOnlyLifted : ScanNotice::kReadOnlyLiftPlanned);
        read_only_scan_ = false;
        replug_awaited_ = true;
        return kOk;
      }
      // The protection stays in force: the drives are scanned as protected ones.
      ShowScanNotice(ScanNotice::kReadOnlyNotLifted);
      lift_refused = true;
    }
  } else {
    read_only_scan_ = false;
  }
  static_cast<void>(usb_cleaner_.SweepRoots(drives));
  const Status r = usb_cleaner_.ScanDrives(drives);
  // Detections on a write-protected drive could not be deleted: offer to lift the protection.
  if (write_protected && !lift_refused && tally_.found != found_before && tally_.deleted == found_before &&
      AskScanQuestion(ScanQuestion::kLiftReadOnlyAfterFinding)) {
    if (Failed(changes_->SetUsbWriteProtection(0, os_class))) {
      ShowScanNotice(ScanNotice::kReadOnlyNotLifted);
      return r;
    }
    read_only_scan_ = false;
    replug_awaited_ = true;
    return r;
  }
  if (open) {
    for (const DriveEntry& drive : drives) {
      // A stop (or the window closing) opens no further windows.
      if (stop_requested_) break;
      sys::SleepMilliseconds(kOpenDriveDelayMs);
      static_cast<void>(sys::OpenFolderInFileManager(drive.root));
    }
  }
  return r;
}

}  // namespace nox
