/*
 * Runs a scan from the command line: it starts requests on the controller one at a time and blocks
 * until the worker posts the end of each. A request's findings are printed as soon as it ends and
 * added to one Outcome, from which the summary, the report and the exit code are made. Paths from
 * the command line are checked before the single instance is claimed; pending boot-time deletions
 * and backup recovery come after the claim and before the first scan. A dry run skips both of
 * those steps and opens no log.
 */
#include "app/scan_command.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/process_state.h"
#include "app/progress_line.h"
#include "app/scan_report.h"
#include "app/terminal_text.h"
#include "detect/threat_kind.h"
#include "driver/bootclean/boot_time_deletion.h"
#include "fs/volume_facts.h"
#include "log/logger.h"
#include "removal/backup.h"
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
#include "text/catalogue.h"

namespace nox::app {
namespace {

// The end of each request, which the worker posts, waited for on the calling thread.
class RequestEnd final : public RequestDoneSink {
 public:
  // Other commands are ignored, so only the end of a scan releases Wait. The flag is set under the
  // mutex, and the notification follows its release so that the woken thread need not wait for the
  // lock.
  void PostCommand(std::uint32_t command_id) override {
    if (command_id != kIdScanDone) return;
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
  }
  // The flag remembers an end posted before the wait began, so a very short scan cannot leave the
  // caller blocked. Clearing it afterwards lets the same object serve the next folder's request.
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

// Widens char by char without decoding, so the text has to be ASCII.
std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

// Kept, write-protected, too large and failed all count as left. The summary's number and the exit
// code both use this test, so they agree on what remains.
bool LeftInPlace(RemovalStatus status) { return status != RemovalStatus::kDeleted && status != RemovalStatus::kDeferred; }

// ThreatKindReason in the user's language; the report keeps the English words.
std::wstring ShownReason(ThreatKind kind) {
  switch (kind) {
    case kKindMd5:
    case kKindCrc: return text::Text("scan.reason_signature");
    case kKindKnownPath: return text::Text("scan.reason_known_path");
    case kKindFolderIcon: return text::Text("scan.reason_folder_icon");
    case kKindAutorun: return text::Text("scan.reason_autorun");
    case kKindCompanion: return text::Text("scan.reason_companion");
    case kKindSystemRepair: return text::Text("scan.reason_system_repair");
    case kKindInduc: return text::Text("scan.reason_induc");
    case kKindShortcutLure: return text::Text("scan.reason_shortcut_lure");
    case kKindShortcutPayload: return text::Text("scan.reason_shortcut_payload");
    // A kind without a case of its own gets this general reason.
    default: return text::Text("scan.reason_named");
  }
}

// A planned action's reason in the user's language. The engine gives each action the stable
// words the report keeps (ThreatKindReason's, or its own); words without a text stay as given.
std::wstring ShownReason(std::string_view reason, std::optional<ThreatKind> kind) {
  // The words are compared whole and exactly. If the engine's wording changes, the entry here has
  // to change with it, or the English words are shown.
  static constexpr struct {
    std::string_view words;
    const char* key;
  } kPlanReasons[] = {
      {"asked by the user", "scan.plan_asked_by_user"},
      {"clean copy of the unit", "scan.plan_clean_unit"},
      {"disguised folder name", "scan.plan_disguised_folder"},
      {"emptied folder", "scan.plan_emptied_folder"},
      {"free autorun.inf", "scan.plan_free_autorun"},
      {"free path of the worm", "scan.plan_free_worm_path"},
      {"hidden by a worm", "scan.plan_hidden_by_worm"},
      {"hidden by a shortcut worm", "scan.plan_hidden_by_shortcut_worm"},
      {"runs the threat", "scan.plan_runs_threat"},
      {"start-up entry of the worm", "scan.plan_worm_start_entry"},
  };
  // The kind's own translation applies only when the engine gave the kind's standard words. An
  // item with a kind but the reason "asked by the user" goes on to the table, so its more specific
  // reason is kept.
  if (kind && reason == ThreatKindReason(*kind)) return ShownReason(*kind);
  for (const auto& entry : kPlanReasons) {
    if (entry.words == reason) return text::Text(entry.key);
  }
  return TerminalText(std::wstring(reason.begin(), reason.end()));
}

std::wstring WhatWasDone(const RemovalRecord& r) {
  switch (r.status) {
    case RemovalStatus::kDeleted:
      return r.backup.empty() ? text::Text("scan.deleted") : text::Format("scan.deleted_backup", {Shown(r.backup)});
    case RemovalStatus::kDeferred: return text::Text("scan.deferred");
    case RemovalStatus::kKept: return text::Text("scan.kept");
    case RemovalStatus::kWriteProtected: return text::Text("scan.write_protected");
    case RemovalStatus::kTooLarge: return text::Text("scan.too_large");
    case RemovalStatus::kFailed: return text::Text("scan.unreachable");
  }
  return text::Text("scan.kept");
}

void PrintRemoval(const RemovalRecord& r) {
  std::printf("%ls\n", text::Format("scan.finding", {Shown(r.path), ShownReason(r.kind), Wide(ThreatKindName(r.kind)),
                                                     WhatWasDone(r)}).c_str());
}

// What a dry run would do to an item, in the user's language.
std::wstring WouldDo(PlannedActionType type) {
  switch (type) {
    case PlannedActionType::kDelete: return text::Text("scan.would_delete");
    case PlannedActionType::kUnhide: return text::Text("scan.would_unhide");
    case PlannedActionType::kRename: return text::Text("scan.would_rename");
    case PlannedActionType::kImmunise: return text::Text("scan.would_immunise");
    case PlannedActionType::kEndProcess: return text::Text("scan.would_end_process");
    case PlannedActionType::kSchedule: return text::Text("scan.would_schedule");
    case PlannedActionType::kSetting: return text::Text("scan.would_set");
  }
  return text::Text("scan.would_delete");
}

// A dry run's planned action, or a real run's unhide or immunisation made.
void PrintAction(const PlannedAction& a, bool dry_run) {
  const std::wstring what = ShownReason(a.reason, a.kind);
  // Outside a dry run, any type but an unhide is worded as an immunisation, so this relies on a
  // real run listing just those two.
  const char* made = a.type == PlannedActionType::kUnhide ? "scan.shown_again" : "scan.immunised";
  std::wstring done = dry_run ? WouldDo(a.type) : text::Text(made);
  // The phrase built so far becomes an argument of the longer text, so an action with a target
  // reads as one phrase in the language's own word order.
  if (!a.target.empty()) done = text::Format("scan.done_to", {done, Shown(a.target)});
  const std::wstring line =
      a.kind ? text::Format("scan.finding", {Shown(a.path), what, Wide(ThreatKindName(*a.kind)), done})
             : text::Format("scan.finding_no_kind", {Shown(a.path), what, done});
  std::printf("%ls\n", line.c_str());
}

// What the requests of one command found, summed over its drives.
struct Outcome {
  // Starts at zero because TakeRequest adds to it.
  ScanCounters counters{};
  DriveList drives;
  std::vector<RemovalRecord> removals;
  std::vector<PlannedAction> actions;
};

// Called once for each request that ended, before the next one starts. Counters are added up, so
// folders with 10 and 5 scanned files give 15, while removals and actions are appended in scan
// order.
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
  // Shows a folder's findings before the next scan begins, even when standard output is a pipe and
  // therefore buffered.
  std::fflush(stdout);
}

void PrintSummary(const Outcome& outcome, bool dry_run, const ZLogger& removal_log) {
  std::wstring drives;
  for (const DriveEntry& d : outcome.drives) {
    if (!drives.empty()) drives += L", ";
    // The first two characters of the root are the letter and its colon, so a folder standing for
    // E: is listed as "E:" followed by its shown path.
    drives += std::wstring(d.root, 0, 2) + L" " + Shown(d.root);
  }
  const ScanCounters& c = outcome.counters;
  const auto left = std::count_if(outcome.removals.begin(), outcome.removals.end(),
                                  [](const RemovalRecord& r) { return LeftInPlace(r.status); });
  const auto number = [](auto value) { return std::to_wstring(value); };
  const std::wstring counts =
      text::Format("scan.summary", {number(c[kCounterScanned]), drives, number(c[kCounterFound]),
                                    number(c[kCounterDeleted]), number(c[kCounterDeferred]), number(left),
                                    number(c[kCounterImmunised]), number(c[kCounterRepaired])});
  // A dry run ends here because it makes no backups and opens no log, so there are no places to
  // name.
  if (dry_run) {
    std::printf("%ls\n", text::Format("scan.summary_dry_run", {counts}).c_str());
    return;
  }
  std::wstring backups;
  for (const RemovalRecord& r : outcome.removals) {
    // A later backup replaces an earlier one, so the folder named is that of the last removal with
    // a backup.
    if (!r.backup.empty()) backups = std::wstring(ParentPart(PlainFormOf(r.backup)));
  }
  // Without a backup made now, the folder the next one would go to (a folder that cannot be
  // named is an empty entry).
  for (const std::wstring& folder : BackupFolders()) {
    // Takes the first entry that is not empty, and none at all when a backup was made in this run.
    if (backups.empty()) backups = folder;
  }
  const std::wstring& log = removal_log.path();
  const std::wstring shown_backups = backups.empty() ? text::Text("scan.no_backups") : Shown(backups);
  // The file is looked for again because RunScanCommand has already removed an empty log by now;
  // such a run reports that nothing was logged.
  const std::wstring shown_log = log.empty() || !sys::PathExists(log) ? text::Text("scan.nothing_logged") : Shown(log);
  std::printf("%ls\n", text::Format("scan.summary_places", {counts, shown_backups, shown_log}).c_str());
}

int ExitCodeOf(const Outcome& outcome, bool dry_run) {
  // The larger number is used so that removal records count as finds even if the counter is lower:
  // a counter of 0 with two records gives 2.
  const std::int32_t found = std::max<std::int32_t>(outcome.counters[kCounterFound], static_cast<std::int32_t>(outcome.removals.size()));
  // A dry run counts what a real run would have found.
  if (found == 0) return kExitNothingFound;
  // One item left decides the code: four deleted files and one kept give kExitThreatsLeft. With
  // all of them deleted or deferred, the threats count as dealt with.
  const bool left = dry_run || std::any_of(outcome.removals.begin(), outcome.removals.end(),
                                           [](const RemovalRecord& r) { return LeftInPlace(r.status); });
  return left ? kExitThreatsLeft : kExitThreatsDealtWith;
}

}  // namespace

int RunScanCommand(const SubcommandLine& line) {
  std::wstring report_path;
  // Resolved before any work, so an unusable report path is refused at once and not after a long
  // scan.
  if (!line.json.empty() && Failed(sys::ResolveCommandLinePath(line.json, &report_path))) {
    std::fprintf(stderr, "%ls\n", text::Format("scan.bad_report_path", {TerminalText(line.json)}).c_str());
    return kExitCommandError;
  }
  std::vector<std::wstring> roots;
  std::wstring bad;
  // Turns the folders into drive roots, which the loop below scans one by one. On failure, bad
  // holds the operand to name in the message.
  if (Failed(sys::UseFoldersAsDrives(line.operands, &roots, &bad))) {
    std::fprintf(stderr, "%ls\n", text::Format("scan.no_folder", {TerminalText(bad)}).c_str());
    return kExitCommandError;
  }
  // These flags are process-wide, so they are set before the controller and the start-up steps
  // run.
  g_state.silent_mode = true;
  g_state.dry_run = line.dry_run;
  // A dry run writes no log line: its log is never opened.
  const auto removal_log = std::make_shared<ZLogger>();
  std::wstring log_folder;
  static_cast<void>(FindLogFolder(&log_folder));
  if (!line.dry_run) removal_log->OpenInFolder(log_folder);

  // Lives until the function returns, so the claim spans the scan, the removal of an empty log and
  // the writing of the report.
  sys::SingleInstance instance;
  if (!instance.Claim(true)) {
    std::fprintf(stderr, "%ls\n", text::Text("scan.another_instance").c_str());
    return kExitCommandError;
  }
  // The dry-run test stands first, so that a dry run does not even process the boot list.
  if (!line.dry_run && sys::ProcessBootListAtProgramStart()) driver::RunBootTimeDeletion();
  if (!line.dry_run) RecoverBackups();

  // Declared before the controller and so destroyed after it: the controller keeps this address
  // for its posts.
  RequestEnd request_end;
  ScanController controller(line.dry_run ? ChangeMode::kPlan : ChangeMode::kMake, removal_log);
  controller.SetImmunise(!line.no_immunise);
  // 0, without --threads, follows the CPU.
  controller.SetReadAheadThreads(line.threads);
  // Without the known-path list no scan may run; the user has been told.
  if (Failed(controller.Init(&request_end))) return kExitCommandError;
  Outcome outcome;
  {
    // The block ends the line's life before Shutdown and before the summary is printed. Quiet
    // turns off this line and the summary, but the findings are still printed.
    ProgressLine progress(controller.Tally(), !line.quiet && sys::StandardErrorIsTerminal());
    if (line.full) {
      // Waits only after a successful start, since a request that never started has no end to wait
      // for.
      if (Succeeded(controller.StartRequest(kModeFullScan))) {
        progress.Begin(kModeFullScan, ProgressLine::DrivesWalkedBy(kModeFullScan));
        request_end.Wait();
        // The line is finished before the findings are printed; otherwise a redraw could land in
        // the middle of them on the same terminal.
        progress.End();
        TakeRequest(controller, line.dry_run, &outcome);
      }
      // StartRequest is given only a mode, so the drives named in the summary and the report are
      // listed separately here.
      DriveEnumerator enumerator;
      static_cast<void>(enumerator.ListAll(outcome.drives));
    } else {
      for (const std::wstring& root : roots) {
        // The folder is handed over as a removable drive, whatever kind of disk it lies on.
        const DriveEntry drive{root, sys::DriveType::kRemovable};
        // A folder whose scan does not start is skipped and left out of the drives: with two
        // folders and one failure, the summary names one. If all fail, the list stays empty and
        // the command ends in an error below.
        if (Failed(controller.StartDriveScan(drive))) continue;
        progress.Begin(kModeScanOneDrive, {drive});
        request_end.Wait();
        progress.End();
        TakeRequest(controller, line.dry_run, &outcome);
        outcome.drives.push_back(drive);
      }
    }
  }
  // Comes before the log is examined, so that the scan has finished with it when its size decides
  // whether it stays.
  static_cast<void>(controller.Shutdown());
  // A log that nothing was written to leaves no file behind, as the window's closing does.
  if (const std::wstring log = removal_log->path(); !log.empty() && sys::PathExists(log) && !IsNonEmptyFile(log)) {
    // Closed first because Windows generally refuses to delete a file that is still open.
    static_cast<void>(removal_log->Close());
    static_cast<void>(sys::RemoveFile(log));
  }
  if (!line.quiet) PrintSummary(outcome, line.dry_run, *removal_log);
  std::fflush(stdout);
  if (outcome.drives.empty()) {
    std::fprintf(stderr, "%ls\n", text::Text("scan.nothing_scanned").c_str());
    return kExitCommandError;
  }
  if (!report_path.empty()) {
    ScanReport report;
    report.mode = line.full ? kModeFullScan : kModeScanOneDrive;
    // The report's counters need at least as many elements as the outcome's, since the copy checks
    // no bounds.
    std::copy(outcome.counters.begin(), outcome.counters.end(), report.counters.begin());
    report.drives = outcome.drives;
    report.removals = outcome.removals;
    report.dry_run = line.dry_run;
    report.actions = outcome.actions;
    report.shown_paths = true;
    // A report that cannot be written overrides the scan's own result: the command returns
    // kExitCommandError even when threats were found or removed.
    if (Failed(WriteScanReport(report, report_path))) {
      std::fprintf(stderr, "%ls\n", text::Format("scan.report_not_written", {Shown(report_path)}).c_str());
      return kExitCommandError;
    }
  }
  return ExitCodeOf(outcome, line.dry_run);
}

}  // namespace nox::app
