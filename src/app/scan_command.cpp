#include "app/scan_command.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/progress_line.h"
#include "app/scan_report.h"
#include "app/terminal_text.h"
#include "clean/read_ahead_pool.h"
#include "driver/bootclean/boot_time_deletion.h"
#include "fs/backup.h"
#include "fs/volume_facts.h"
#include "log/logger.h"
#include "repair/rescue_tool.h"
#include "scan/scan_controller.h"
#include "scan/scan_engine.h"
#include "sys/boot_time_cleaner.h"
#include "sys/files.h"
#include "sys/folder_drives.h"
#include "sys/path_rules.h"
#include "sys/single_instance.h"
#include "sys/system_paths.h"
#include "sys/terminal.h"
#include "sys/volumes.h"

namespace nox::app {
namespace {

// The end of each request, which the worker posts, waited for on the calling thread.
class RequestEnd final : public RequestDoneSink {
 public:
  void PostCommand(std::uint32_t command_id) override {
    if (command_id != kIdScanDone) return;
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_; });
    done_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
};

std::wstring Shown(const std::wstring& drive_path) { return TerminalText(sys::ShownPath(drive_path)); }

std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

bool LeftInPlace(RemovalStatus status) { return status != RemovalStatus::kDeleted && status != RemovalStatus::kDeferred; }

std::wstring WhatWasDone(const RemovalRecord& r) {
  switch (r.status) {
    case RemovalStatus::kDeleted:
      return r.backup.empty() ? L"deleted" : L"deleted, backup " + Shown(r.backup);
    case RemovalStatus::kDeferred: return L"deleted at the next start";
    case RemovalStatus::kKept: return L"left in place: no backup could be made";
    case RemovalStatus::kWriteProtected: return L"left in place: the medium takes no change";
    case RemovalStatus::kTooLarge: return L"left in place: far larger than any worm";
    case RemovalStatus::kFailed: return L"left in place: not reachable without a link";
  }
  return L"left in place";
}

void PrintRemoval(const RemovalRecord& r) {
  std::printf("%ls: %s (%s) -> %ls\n", Shown(r.path).c_str(), ThreatKindReason(r.kind), ThreatKindName(r.kind),
              WhatWasDone(r).c_str());
}

// A dry run's planned action, or a real run's unhide or immunisation made.
void PrintAction(const PlannedAction& a, bool dry_run) {
  std::wstring what = Wide(a.reason.c_str());
  if (a.kind) what += L" (" + Wide(ThreatKindName(*a.kind)) + L")";
  std::wstring done = dry_run ? L"would " + Wide(PlannedActionName(a.type))
                              : (a.type == PlannedActionType::kUnhide ? L"shown again" : L"immunised");
  if (!a.target.empty()) done += L" to " + Shown(a.target);
  std::printf("%ls: %ls -> %ls\n", Shown(a.path).c_str(), what.c_str(), done.c_str());
}

// What the requests of one command found, summed over its drives.
struct Outcome {
  ScanCounters counters{};
  DriveList drives;
  std::vector<RemovalRecord> removals;
  std::vector<PlannedAction> actions;
};

void TakeRequest(ScanController& controller, bool dry_run, Outcome* outcome) {
  ScanCounters counters;
  static_cast<void>(controller.GetCounters(&counters));  // always kOk
  for (std::size_t i = 0; i < counters.size(); ++i) outcome->counters[i] += counters[i];
  for (const RemovalRecord& r : controller.GetRemovals()) {
    PrintRemoval(r);
    outcome->removals.push_back(r);
  }
  for (const PlannedAction& a : controller.GetPlannedActions()) {
    PrintAction(a, dry_run);
    outcome->actions.push_back(a);
  }
  std::fflush(stdout);
}

void PrintSummary(const Outcome& outcome, bool dry_run) {
  std::wstring drives;
  for (const DriveEntry& d : outcome.drives) {
    if (!drives.empty()) drives += L", ";
    drives += std::wstring(d.root, 0, 2) + L" " + Shown(d.root);
  }
  const ScanCounters& c = outcome.counters;
  const auto left = std::count_if(outcome.removals.begin(), outcome.removals.end(),
                                  [](const RemovalRecord& r) { return LeftInPlace(r.status); });
  std::printf("%s%d files checked on %ls: %d threats found, %d deleted, %d deferred, %d left in place, %d immunised, %d unhidden",
              dry_run ? "dry run, nothing changed: " : "", c[kCounterScanned], drives.c_str(), c[kCounterFound],
              c[kCounterDeleted], c[kCounterDeferred], static_cast<int>(left), c[kCounterImmunised], c[kCounterRepaired]);
  if (dry_run) {
    std::printf("\n");
    return;
  }
  std::wstring backups;
  for (const RemovalRecord& r : outcome.removals) {
    if (!r.backup.empty()) backups = std::wstring(ParentPart(PlainFormOf(r.backup)));
  }
  // Without a backup made now, the folder the next one would go to (a folder that cannot be
  // named is an empty entry).
  for (const std::wstring& folder : BackupFolders()) {
    if (backups.empty()) backups = folder;
  }
  const std::wstring& log = ProcessLog().path();
  std::printf("; backups in %ls; log %ls\n", backups.empty() ? L"(none)" : Shown(backups).c_str(),
              log.empty() || !sys::PathExists(log) ? L"(nothing logged)" : Shown(log).c_str());
}

int ExitCodeOf(const Outcome& outcome, bool dry_run) {
  const std::int32_t found = std::max<std::int32_t>(outcome.counters[kCounterFound], static_cast<std::int32_t>(outcome.removals.size()));
  // A dry run counts what a real run would have found.
  if (found == 0) return kExitNothingFound;
  const bool left = dry_run || std::any_of(outcome.removals.begin(), outcome.removals.end(),
                                           [](const RemovalRecord& r) { return LeftInPlace(r.status); });
  return left ? kExitThreatsLeft : kExitThreatsDealtWith;
}

}  // namespace

int RunScanCommand(const SubcommandLine& line) {
  // Every path is resolved before the log makes its own folder the current one.
  std::wstring report_path;
  if (!line.json.empty() && Failed(sys::ResolveCommandLinePath(line.json, &report_path))) {
    std::fprintf(stderr, "noxwatch: cannot use the report path %ls; nothing was scanned\n", TerminalText(line.json).c_str());
    return kExitCommandError;
  }
  std::vector<std::wstring> roots;
  std::wstring bad;
  if (Failed(sys::UseFoldersAsDrives(line.operands, &roots, &bad))) {
    std::fprintf(stderr, "noxwatch: %ls is no folder to scan; nothing was scanned\n", TerminalText(bad).c_str());
    return kExitCommandError;
  }
  if (line.threads != 0) PinReadAheadThreads(line.threads);
  g_state.silent_mode = true;
  g_state.dry_run = line.dry_run;
  std::wstring log_folder;
  FindLogFolder(&log_folder);
  if (!line.dry_run) OpenProcessLog(log_folder);

  sys::SingleInstance instance;
  if (!instance.Claim(true)) {
    std::fprintf(stderr, "noxwatch: another instance is running; nothing was scanned\n");
    return kExitCommandError;
  }
  if (!line.dry_run && sys::ProcessBootListAtProgramStart()) driver::RunBootTimeDeletion();
  if (!line.dry_run) RecoverBackups();

  RequestEnd request_end;
  ScanController controller;
  controller.SetDryRun(line.dry_run);
  controller.SetImmunise(!line.no_immunise);
  // Without the known-path list no scan may run; the user has been told.
  if (Failed(controller.Init(&request_end))) return kExitCommandError;
  Outcome outcome;
  {
    ProgressLine progress(controller.Tally(), !line.quiet && sys::StandardErrorIsTerminal());
    if (line.full) {
      if (Succeeded(controller.StartRequest(kModeFullScan))) {
        progress.Begin(kModeFullScan, ProgressLine::DrivesWalkedBy(kModeFullScan));
        request_end.Wait();
        progress.End();
        TakeRequest(controller, line.dry_run, &outcome);
      }
      DriveEnumerator enumerator;
      static_cast<void>(enumerator.ListAll(outcome.drives));
    } else {
      for (const std::wstring& root : roots) {
        const DriveEntry drive{root, sys::kDriveRemovable};
        if (Failed(controller.StartDriveScan(drive))) continue;
        progress.Begin(kModeScanOneDrive, {drive});
        request_end.Wait();
        progress.End();
        TakeRequest(controller, line.dry_run, &outcome);
        outcome.drives.push_back(drive);
      }
    }
  }
  static_cast<void>(controller.Shutdown());
  // A log that nothing was written to leaves no file behind, as the window's closing does.
  if (const std::wstring log = ProcessLog().path(); !log.empty() && sys::PathExists(log) && !IsNonEmptyFile(log)) {
    static_cast<void>(ProcessLog().Close());
    static_cast<void>(sys::RemoveFile(log));
  }
  if (!line.quiet) PrintSummary(outcome, line.dry_run);
  std::fflush(stdout);
  if (outcome.drives.empty()) {
    std::fprintf(stderr, "noxwatch: nothing was scanned\n");
    return kExitCommandError;
  }
  if (!report_path.empty()) {
    ScanReport report;
    report.mode = line.full ? kModeFullScan : kModeScanOneDrive;
    std::copy(outcome.counters.begin(), outcome.counters.end(), report.counters.begin());
    report.drives = outcome.drives;
    report.removals = outcome.removals;
    report.dry_run = line.dry_run;
    report.actions = outcome.actions;
    report.shown_paths = true;
    if (Failed(WriteScanReport(report, report_path))) {
      std::fprintf(stderr, "noxwatch: the report could not be written to %ls\n", Shown(report_path).c_str());
      return kExitCommandError;
    }
  }
  return ExitCodeOf(outcome, line.dry_run);
}

}  // namespace nox::app
