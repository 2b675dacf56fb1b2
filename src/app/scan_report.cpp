#include "app/scan_report.h"

#include "app/iso_time.h"
#include "app/process_state.h"
#include "detect/threat_kind.h"
#include "fs/whole_file.h"
#include "log/json_text.h"
#include "sys/clock.h"
#include "sys/folder_drives.h"
#include "sys/mapped_names.h"

namespace nox::app {
namespace {

const char* RemovalStatusName(RemovalStatus status) {
  switch (status) {
    case RemovalStatus::kDeleted: return "deleted";
    case RemovalStatus::kDeferred: return "deferred";
    case RemovalStatus::kKept: return "kept";
    case RemovalStatus::kWriteProtected: return "read-only";
    case RemovalStatus::kTooLarge: return "too-large";
    case RemovalStatus::kFailed: return "failed";
  }
  return "failed";
}

void AppendActions(std::string& out, bool dry_run, bool shown_paths, const std::vector<PlannedAction>& actions) {
  out += dry_run ? ", \"dry_run\": true, \"actions\": [" : ", \"actions\": [";
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const PlannedAction& a = actions[i];
    if (i) out += ", ";
    out += std::string("{\"action\": \"") + PlannedActionName(a.type) + "\", \"path\": ";
    // Named as the removals are: a name's mapped characters as the bytes the drive holds.
    AppendJsonString(out, ReadablePath(a.path));
    if (!a.target.empty()) {
      out += ", \"target\": ";
      AppendJsonString(out, ReadablePath(a.target));
    }
    out += ", \"kind\": " + (a.kind ? std::to_string(*a.kind) : std::string("null"));
    if (a.kind) out += std::string(", \"kind_name\": \"") + ThreatKindName(*a.kind) + "\"";
    out += ", \"reason\": ";
    AppendJsonString(out, std::wstring(a.reason.begin(), a.reason.end()));
    if (shown_paths) {
      out += ", \"host_path\": ";
      AppendJsonString(out, ReadablePath(sys::ShownPath(a.path)));
    }
    out += "}";
  }
  out += "]";
}

}  // namespace

std::string FormatScanReport(const ScanReport& report) {
  static constexpr const char* kCounterNames[] = {"scanned", "found", "immunised", "repaired", "heuristic", "deleted", "deferred"};
  static constexpr int kCounterIndex[] = {0, 1, 3, 4, 5, 6, 7};
  std::string out = "{\"mode\": " + std::to_string(report.mode) + ", \"counters\": {";
  for (std::size_t i = 0; i < std::size(kCounterNames); ++i) {
    if (i) out += ", ";
    out += std::string("\"") + kCounterNames[i] + "\": " + std::to_string(report.counters[kCounterIndex[i]]);
  }
  out += "}, \"drives\": [";
  for (std::size_t i = 0; i < report.drives.size(); ++i) {
    if (i) out += ", ";
    out += "{\"root\": ";
    AppendJsonString(out, report.drives[i].root);
    out += ", \"type\": " + std::to_string(static_cast<std::int32_t>(report.drives[i].type));
    if (report.shown_paths) {
      out += ", \"folder\": ";
      AppendJsonString(out, ReadablePath(sys::ShownPath(report.drives[i].root)));
    }
    out += "}";
  }
  out += "], \"removals\": [";
  for (std::size_t i = 0; i < report.removals.size(); ++i) {
    const ReportRemoval& r = report.removals[i];
    if (i) out += ", ";
    out += "{\"path\": ";
    AppendJsonString(out, ReadablePath(r.path));
    out += ", \"kind\": " + std::to_string(r.kind) + ", \"kind_name\": \"" + ThreatKindName(r.kind) + "\", \"status\": ";
    out += std::string("\"") + RemovalStatusName(r.status) + "\"";
    out += ", \"md5\": ";
    AppendJsonString(out, r.md5);
    out += ", \"crc32\": " + std::to_string(r.crc32) + ", \"backup\": ";
    if (r.backup.empty()) {
      out += "null";
    } else {
      AppendJsonString(out, ReadablePath(r.backup));
    }
    if (!r.lure.empty()) {
      out += ", \"lure\": ";
      AppendJsonString(out, ReadablePath(r.lure));
    }
    if (report.shown_paths) {
      out += std::string(", \"reason\": \"") + ThreatKindReason(r.kind) + "\", \"host_path\": ";
      AppendJsonString(out, ReadablePath(sys::ShownPath(r.path)));
    }
    out += "}";
  }
  out += "]";
  if (report.volume) {
    out += ", \"volume\": {\"root\": ";
    AppendJsonString(out, report.volume->root);
    out += ", \"label\": ";
    AppendJsonString(out, report.volume->label);
    out += ", \"serial\": ";
    AppendJsonString(out, report.volume->serial);
    out += report.volume->interrupted ? ", \"interrupted\": true}" : ", \"interrupted\": false}";
  }
  if (report.dry_run || (report.shown_paths && !report.actions.empty())) AppendActions(out, report.dry_run, report.shown_paths, report.actions);
  if (!report.time.empty()) out += ", \"time\": \"" + report.time + "\"";
  if (!report.build.empty()) {
    out += ", \"build\": ";
    AppendJsonString(out, report.build);
  }
  out += "}\n";
  return out;
}

std::wstring FormatPlannedAction(const PlannedAction& action) {
  const std::string name = PlannedActionName(action.type);
  std::wstring line(name.begin(), name.end());
  line.resize(12, L' ');
  line += action.path;
  if (!action.target.empty()) line += L" -> " + action.target;
  line += L"  (" + std::wstring(action.reason.begin(), action.reason.end());
  if (action.kind) line += L", kind " + std::to_wstring(*action.kind);
  return line + L")";
}

Status WriteScanReport(const ScanReport& report, const std::wstring& path) {
  ScanReport stamped = report;
  stamped.time = IsoTimeOfFileTime(sys::SystemFileTime());
  stamped.build = kProgramBuild;
  return WriteWholeFile(path, FormatScanReport(stamped));
}

}  // namespace nox::app
