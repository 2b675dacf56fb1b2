#include "scan/scan_engine.h"

#include "repair/known_path_removal.h"
#include "scan/scan_ids.h"
#include "settings/usb_write_protection.h"
#include "sys/clock.h"
#include "sys/file_manager.h"
#include "sys/os_class.h"
#include "sys/program_start.h"
#include "sys/prompts.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// Where a user whose copy of the program is damaged can get a fresh one.
constexpr wchar_t kDownloadPage[] = L"https://noxwatch.vardenic.example/download";

constexpr wchar_t kDamagedText[] = L"可能由于程序被病毒破坏，导致运行出错，请下载最新版本！";
constexpr wchar_t kDamagedCaption[] = L"错误";

constexpr wchar_t kUsbStateCaption[] = L"U盘状态";
constexpr wchar_t kReplugText[] = L"请重新插拔U盘生效。";
constexpr wchar_t kNoUsbText[] = L"您的电脑没有插入U盘。";

constexpr wchar_t kUsbModeCaption[] = L"U盘模式";
constexpr wchar_t kReadOnlyQuestion[] =
    L"U盘是只读模式，是否尝试扫描病毒？\n只读模式扫出病毒是不能删除的是否取掉只读模式再杀？";
constexpr wchar_t kReadOnlyCancelledText[] = L"以取消U盘只读模式，请重新插拔U盘再杀！";

constexpr wchar_t kVirusFoundCaption[] = L"警告！发现病毒！";
constexpr wchar_t kVirusFoundReadOnlyQuestion[] =
    L"发现病毒！\n U盘当前为只读模式，请去掉只读模式后重新插入U盘查杀病毒！";

// The file manager needs a moment between drives, or several windows race for the front.
constexpr std::uint32_t kOpenDriveDelayMs = 1000;

bool AskYes(const wchar_t* text, const wchar_t* caption) {
  return sys::ShowPrompt(text, caption, sys::kPromptYesNo | sys::kPromptIconWarning) == sys::kAnswerYes;
}

void ShowWarning(const wchar_t* text, const wchar_t* caption) {
  sys::ShowPrompt(text, caption, sys::kPromptOk | sys::kPromptIconWarning);
}

}  // namespace

ScanEngine::ScanEngine() = default;

Status ScanEngine::Prepare(RequestDoneSink* window) {
  {
    std::lock_guard lock(window_mutex_);
    window_ = window;
  }
  // Without its signature resource the detector examines files with an empty set.
  (void)detector_.Load();
  detector_.LoadFolderIcons();
  if (Failed(known_paths_.Load())) {
    sys::ShowPrompt(kDamagedText, kDamagedCaption, sys::kPromptOk);
    sys::OpenWithDesktop(kDownloadPage);
    return kFail;
  }
  boot_driver_.ExtractDriver();
  return kOk;
}

void ScanEngine::ForgetWindow() {
  std::lock_guard lock(window_mutex_);
  window_ = nullptr;
}

Status ScanEngine::StartRequest(std::int32_t mode) {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return kFail;
  mode_ = mode;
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
  g_replug_required = false;
  return drives_.PruneArrivedDrives();
}

void ScanEngine::RunWorker() {
  while (wake_event_.Wait()) {
    tally_.Clear();
    report_.Clear();
    RunRequest(mode_);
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
  drives_.ListAll(drives);
  r = usb_cleaner_.SweepRoots(drives);
  if (Failed(r)) return r;
  drives.clear();
  drives_.ListByType(sys::kDriveRemovable, drives);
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
  drives_.ListByType(sys::kDriveFixed, drives);
  drives_.ListByType(sys::kDriveRamdisk, drives);
  // Fixed drives and RAM disks had their roots swept by the quick scan already.
  if (!drives.empty()) r = usb_cleaner_.ScanDrives(drives);
  return r;
}

Status ScanEngine::OpenRemovableDrives() {
  if (g_replug_required) {
    ShowWarning(kReplugText, kUsbStateCaption);
    return kNothingToScan;
  }
  DriveList drives;
  drives_.ListByType(sys::kDriveRemovable, drives);
  if (drives.empty()) {
    ShowWarning(kNoUsbText, kUsbStateCaption);
    return kNothingToScan;
  }
  return ScanRemovableDrives(drives, true);
}

Status ScanEngine::ScanRemovableDrives(const DriveList& drives, bool open) {
  const std::int32_t found_before = tally_.found;
  const int os_class = sys::GetOsClass();
  const bool write_protected = IsUsbReadOnly(os_class);
  if (open && write_protected) {
    g_read_only_scan = true;
    if (AskYes(kReadOnlyQuestion, kUsbModeCaption)) {
      ApplyUsbReadOnly(0, os_class);
      ShowWarning(kReadOnlyCancelledText, kUsbModeCaption);
      g_read_only_scan = false;
      g_replug_required = true;
      return kOk;
    }
  } else {
    g_read_only_scan = false;
  }
  usb_cleaner_.SweepRoots(drives);
  const Status r = usb_cleaner_.ScanDrives(drives);
  // Detections on a write-protected drive could not be deleted: offer to lift the protection.
  if (write_protected && tally_.found != found_before && tally_.deleted == found_before &&
      AskYes(kVirusFoundReadOnlyQuestion, kVirusFoundCaption)) {
    ApplyUsbReadOnly(0, os_class);
    g_read_only_scan = false;
    g_replug_required = true;
    return r;
  }
  if (open) {
    for (const DriveEntry& drive : drives) {
      // A stop (or the window closing) opens no further windows.
      if (stop_requested_) break;
      sys::SleepMilliseconds(kOpenDriveDelayMs);
      sys::OpenFolderInFileManager(drive.root);
    }
  }
  return r;
}

}  // namespace nox
