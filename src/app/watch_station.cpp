#include "app/watch_station.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <utility>

#include "app/drive_scan_notice.h"
#include "app/terminal_text.h"
#include "app/unit_mask_roots.h"
#include "scan/scan_engine.h"
#include "scan/scan_ids.h"
#include "sys/clock.h"
#include "sys/desktop_notice.h"
#include "sys/device_notices.h"
#include "sys/files.h"
#include "sys/folder_drives.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"
#include "sys/terminal.h"

namespace nox::app {
namespace {

constexpr wchar_t kReportsFolderName[] = L"reports";

// A path in a message: as the host names it on Linux.
std::wstring Shown(const std::wstring& drive_path) { return TerminalText(sys::ShownPath(drive_path)); }

// A drive in a message: its letter, and on Linux the folder it stands for beside it.
std::wstring ShownDrive(const std::wstring& root) {
  const std::wstring shown = sys::ShownPath(root);
  return TerminalText(shown == root ? root : root + L" (" + shown + L")");
}

}  // namespace

WatchStation::WatchStation(std::shared_ptr<ZLogger> log)
    : controller_(ChangeMode::kMake, std::move(log)), progress_(controller_.Tally(), sys::StandardErrorIsTerminal()) {}

bool WatchStation::ListenForStop() {
  return Succeeded(stop_signals_.Start([this] {
    {
      std::lock_guard lock(mutex_);
      stop_requested_ = true;
    }
    changed_.notify_all();
  }));
}

void WatchStation::PostCommand(std::uint32_t command_id) {
  if (command_id != kIdScanDone) return;
  {
    std::lock_guard lock(mutex_);
    scan_done_ = true;
  }
  changed_.notify_all();
}

void WatchStation::OnArrival(std::uint32_t unit_mask) {
  {
    std::lock_guard lock(mutex_);
    for (const std::wstring& root : RootsOfUnitMask(unit_mask)) {
      if (std::find(arrived_.begin(), arrived_.end(), root) == arrived_.end()) arrived_.push_back(root);
    }
  }
  changed_.notify_all();
}

void WatchStation::OnRemoval() {
  {
    std::lock_guard lock(mutex_);
    removal_seen_ = true;
  }
  changed_.notify_all();
}

int WatchStation::Run() {
  std::wstring data_folder;
  if (Failed(sys::GetLocalDataFolder(&data_folder))) {
    std::fprintf(stderr, "noxwatch: no state folder for the reports\n");
    return 1;
  }
  reports_folder_ = JoinPath(data_folder, kReportsFolderName);
  if (!sys::IsDirectoryPath(reports_folder_) && Failed(sys::MakeDirectory(reports_folder_))) {
    std::fprintf(stderr, "noxwatch: cannot make the reports folder %ls\n", Shown(reports_folder_).c_str());
    return 1;
  }
  // Without the known-path list no scan may run; the user has been told.
  if (Failed(controller_.Init(this))) return 1;
  sys::VolumeMonitor volumes;
  const Status watching = volumes.Start([this](sys::VolumeEvent event, std::uint32_t unit_mask) {
    if (event == sys::VolumeEvent::kArrival) {
      OnArrival(unit_mask);
    } else {
      OnRemoval();
    }
  });
  if (Failed(watching)) {
    std::fprintf(stderr, "noxwatch: cannot watch for drives that arrive\n");
    static_cast<void>(controller_.Shutdown());  // nothing ran; the worker ends at once
    return 1;
  }
  std::fprintf(stderr, "noxwatch: watching for removable drives; reports go to %ls\n", Shown(reports_folder_).c_str());

  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return scan_done_ || removal_seen_ || (stop_requested_ && !stop_passed_on_) || (!scanning_ && !arrived_.empty()) ||
             (stop_requested_ && !scanning_);
    });
    if (scan_done_) {
      scan_done_ = false;
      lock.unlock();
      FinishScan();
      lock.lock();
      continue;
    }
    if (stop_requested_) {
      if (!scanning_) break;
      if (!stop_passed_on_) {
        stop_passed_on_ = true;
        volume_.interrupted = true;
        static_cast<void>(controller_.RequestStop());  // always kOk
      }
      continue;
    }
    if (removal_seen_) {
      removal_seen_ = false;
      std::erase_if(arrived_,
                    [](const std::wstring& root) { return sys::DriveTypeOf(root) != sys::DriveType::kRemovable; });
      if (scanning_ && !volume_.interrupted && sys::DriveTypeOf(scanning_->root) != sys::DriveType::kRemovable) {
        volume_.interrupted = true;
        static_cast<void>(controller_.RequestStop());  // always kOk
      }
      continue;
    }
    lock.unlock();
    StartNextScan();
    lock.lock();
  }
  lock.unlock();
  volumes.Stop();
  // A worker that outlives its few seconds is left to the process's exit.
  static_cast<void>(controller_.Shutdown());
  return 0;
}

void WatchStation::StartNextScan() {
  std::wstring root;
  {
    std::lock_guard lock(mutex_);
    if (arrived_.empty()) return;
    root = arrived_.front();
    arrived_.pop_front();
  }
  // Fixed drives and drives that already left are not this program's to scan.
  if (sys::DriveTypeOf(root) != sys::DriveType::kRemovable) return;
  const DriveEntry drive{root, sys::DriveType::kRemovable};
  sys::VolumeName name;
  // A volume that cannot tell its name is reported without one.
  static_cast<void>(sys::GetVolumeName(root, &name));
  volume_ = {root, name.label, name.serial, false};
  if (Failed(controller_.StartDriveScan(drive))) return;
  scanning_ = drive;
  std::fprintf(stderr, "noxwatch: scanning %ls\n", ShownDrive(root).c_str());
  progress_.Begin(kModeScanOneDrive, {drive});
}

void WatchStation::FinishScan() {
  progress_.End();
  if (!scanning_) return;
  // A drive gone by the end of its scan may have been walked in part or not at all (the walk of
  // a vanished folder finds nothing and ends normally), whether or not its removal notice has
  // been seen yet.
  if (sys::DriveTypeOf(scanning_->root) != sys::DriveType::kRemovable) volume_.interrupted = true;
  ScanCounters counters;
  static_cast<void>(controller_.GetCounters(&counters));  // always kOk
  ScanReport report;
  report.mode = kModeScanOneDrive;
  std::copy(counters.begin(), counters.end(), report.counters.begin());
  report.drives = {*scanning_};
  report.removals = controller_.GetRemovals();
  report.volume = volume_;
  const std::wstring path = NewReportPath(scanning_->root);
  if (Failed(WriteScanReport(report, path))) {
    std::fprintf(stderr, "noxwatch: cannot write the report %ls\n", Shown(path).c_str());
  } else {
    std::fprintf(stderr, "noxwatch: %ls %s: %d files checked, %d threats found, %d deleted; report %ls\n",
                 TerminalText(scanning_->root).c_str(), volume_.interrupted ? "interrupted" : "scanned",
                 counters[kCounterScanned], counters[kCounterFound], counters[kCounterDeleted], Shown(path).c_str());
  }
  const DriveScanNotice notice = DescribeDriveScan(volume_, counters);
  // Without a session bus (a system service) there is no desktop to tell; the report and the
  // line above stand either way.
  if (Failed(sys::ShowDesktopNotice(notice.summary, notice.body))) {
    std::fprintf(stderr, "noxwatch: the desktop notice for %ls was not shown\n", TerminalText(scanning_->root).c_str());
  }
  scanning_.reset();
}

std::wstring WatchStation::NewReportPath(const std::wstring& root) const {
  sys::LocalTime now;
  if (Failed(sys::ReadLocalTime(&now))) now = {};
  wchar_t stem[64];
  std::swprintf(stem, std::size(stem), L"%04d%02d%02d-%02d%02d%02d-%lc", now.year, now.month, now.day, now.hour, now.minute,
                now.second, root.empty() ? L'X' : root[0]);
  std::wstring path = JoinPath(reports_folder_, std::wstring(stem) + L".json");
  for (int n = 2; sys::PathExists(path); ++n) {
    path = JoinPath(reports_folder_, std::wstring(stem) + L"-" + std::to_wstring(n) + L".json");
  }
  return path;
}

}  // namespace nox::app
