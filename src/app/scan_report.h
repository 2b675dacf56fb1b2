// The JSON report for scripts ("/report <file>"): the request's mode, its counters, the drives
// present and the files removed; after a dry run also every action it would have taken. Written
// whole, through a temporary file and a rename, or not at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/drive_enumerator.h"
#include "removal/planned_action.h"
#include "removal/removal_record.h"
#include "sys/status.h"

namespace nox::app {

// Each as the removal recorded it: "deferred" (deleted at the next start), "kept" (left in
// place for want of a backup), "read-only" (left on a medium that takes no change) or
// "too-large" (found by name or form alone, far larger than any worm, left for the user to
// judge) or "failed" (not reachable without a link on the way, or no file) rather than
// "deleted"; a backup of null when none was made.
using ReportRemoval = RemovalRecord;

// The one volume a drive scan covered, for the reports of a watching program.
struct ReportVolume {
  std::wstring root;
  std::wstring label;
  std::wstring serial;
  bool interrupted = false;  // the volume left, or the program was stopped, before the end
};

struct ScanReport {
  int mode = 0;
  std::array<std::int32_t, 9> counters{};
  DriveList drives;
  std::vector<ReportRemoval> removals;
  std::optional<ReportVolume> volume;  // named in the report only when given
  // A dry run: "dry_run": true and its "actions", in order. After a real run, in the reports
  // of the subcommands (shown_paths), "actions" names the unhides and immunisations made;
  // "dry_run" never appears.
  bool dry_run = false;
  std::vector<PlannedAction> actions;
  // When the report was written (ISO 8601, UTC) and the program's build, neither shown while
  // empty (WriteScanReport sets both); and whether each drive is named with its folder as the
  // user knows it ("folder": the host folder on Linux) and each removal with its path so
  // ("host_path") and its kind's reason, as the subcommands' reports are.
  std::string time;
  std::wstring build;
  bool shown_paths = false;
};

// One planned action as the terminal shows it: the action, the path (and a rename's new one),
// and why. No line end.
std::wstring FormatPlannedAction(const PlannedAction& action);

std::string FormatScanReport(const ScanReport& report);
// Writes the report to `path` (a drive path), with its time and build; the file is replaced
// whole or left as it was.
Status WriteScanReport(const ScanReport& report, const std::wstring& path);

}  // namespace nox::app
