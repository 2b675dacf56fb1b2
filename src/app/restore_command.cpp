#include "app/restore_command.h"

#include <algorithm>
#include <cstdio>

#include "app/command_arguments.h"
#include "app/iso_time.h"
#include "app/program.h"
#include "app/shown_drive_path.h"
#include "app/terminal_text.h"
#include "detect/threat_kind.h"
#include "log/json_text.h"
#include "log/logger.h"
#include "removal/backup_restore.h"
#include "repair/rescue_tool.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox::app {
namespace {

constexpr wchar_t kRestoreSwitch[] = L"/restore";

std::wstring VolumeText(const BackupEntry& entry, const std::vector<PresentVolume>& volumes) {
  if (!entry.has_record) return L"unknown";
  const std::wstring root = RootOfVolume(volumes, entry.record.serial);
  return root.empty() ? L"absent" : root;
}

// The record's path as the user knows it: where the host names it otherwise (Linux), its host
// path on the drive its volume is mounted at now (the letter may have changed since); else, or
// with no volume to place it on, as recorded, which is what the log names.
std::wstring OriginalPathText(const BackupEntry& entry, const std::vector<PresentVolume>& volumes) {
  if (!entry.has_record) return L"(origin unknown)";
  const std::wstring root = RootOfVolume(volumes, entry.record.serial);
  const std::wstring_view recorded = PlainFormOf(entry.record.path);
  const bool on_a_drive = recorded.size() >= 3 && DriveLetterOf(recorded) != 0 && IsPathSeparator(recorded[2]);
  if (root.empty() || !on_a_drive) return TerminalText(entry.record.path);
  const std::wstring present = root + std::wstring(recorded.substr(3));
  const std::wstring shown = ShownDrivePath(present);
  return shown == TerminalText(present) ? TerminalText(entry.record.path) : shown;
}

void PrintTable(const std::vector<BackupEntry>& backups, const std::vector<PresentVolume>& volumes) {
  if (backups.empty()) {
    std::printf("No backups.\n");
    return;
  }
  std::printf("%-19s  %4s  %10s  %-7s  %-24s  %s\n", "removed", "kind", "size", "volume", "id", "original path");
  for (const BackupEntry& entry : backups) {
    // A record is read from a folder anyone may write to, and names come from drives.
    const std::wstring when =
        entry.has_record && !entry.record.removed.empty() ? TerminalText(entry.record.removed) : L"?";
    const std::wstring kind = entry.has_record ? std::to_wstring(entry.record.kind) : L"?";
    const std::wstring path = OriginalPathText(entry, volumes);
    std::printf("%-19ls  %4ls  %10llu  %-7ls  %-24ls  %ls\n", when.c_str(), kind.c_str(),
                static_cast<unsigned long long>(entry.size), TerminalText(VolumeText(entry, volumes)).c_str(),
                TerminalText(entry.id).c_str(), path.c_str());
  }
}

const char* ResultName(RestoreResult result) {
  switch (result) {
    case RestoreResult::kRestored: return "restored";
    case RestoreResult::kNoRecord: return "no-record";
    case RestoreResult::kVolumeAbsent: return "volume-absent";
    case RestoreResult::kBadPath: return "bad-path";
    case RestoreResult::kExists: return "exists";
    case RestoreResult::kChanged: return "changed";
    case RestoreResult::kThroughLink: return "through-link";
    case RestoreResult::kFailed: return "failed";
  }
  return "failed";
}

void AppendBackup(std::string& out, const BackupEntry& entry, const std::vector<PresentVolume>& volumes) {
  out += "{\"id\": ";
  AppendJsonString(out, entry.id);
  out += ", \"size\": " + std::to_string(entry.size) + ", \"origin_known\": ";
  out += entry.has_record ? "true" : "false";
  if (entry.has_record) {
    const BackupRecord& r = entry.record;
    out += ", \"removed\": ";
    AppendJsonString(out, r.removed);
    out += ", \"path\": ";
    AppendJsonString(out, r.path);
    out += ", \"kind\": " + std::to_string(r.kind) + ", \"attributes\": " + std::to_string(r.attributes) +
           ", \"kind_name\": \"" + ThreatKindName(r.kind) + "\", \"modified\": " + std::to_string(r.modified) +
           ", \"modified_time\": \"" + IsoTimeOfFileTime(r.modified) + "\", \"serial\": " + std::to_string(r.serial) + ", \"label\": ";
    AppendJsonString(out, r.label);
    out += ", \"md5\": ";
    AppendJsonString(out, r.md5);
    out += ", \"build\": ";
    AppendJsonString(out, r.build);
    const std::wstring root = RootOfVolume(volumes, r.serial);
    out += ", \"volume\": ";
    if (root.empty()) {
      out += "null";
    } else {
      AppendJsonString(out, root);
    }
  }
  out += "}";
}

struct Result {
  std::wstring id;
  RestoreOutcome outcome;
  bool unknown_id = false;
};

}  // namespace

bool HasRestoreSwitch(const std::vector<std::wstring>& arguments) { return HasCommandSwitch(arguments, kRestoreSwitch); }

int RunRestoreCommand(const std::vector<std::wstring>& arguments) {
  std::wstring report_path, to_folder;
  if (!ResolvedPathAfter(arguments, L"/report", &report_path) || !ResolvedPathAfter(arguments, L"/to", &to_folder)) {
    return kExitRestoreUsage;
  }
  if (!to_folder.empty() && !sys::IsDirectoryPath(to_folder)) {
    std::fprintf(stderr, "noxwatch: /to names no folder: %ls\n", TerminalText(to_folder).c_str());
    return kExitRestoreUsage;
  }
  const std::vector<std::wstring> ids = ArgumentsOf(arguments, kRestoreSwitch);
  // Every restored file gets its line in the log.
  ZLogger removal_log;
  std::wstring log_folder;
  static_cast<void>(FindLogFolder(&log_folder));
  removal_log.OpenInFolder(log_folder);
  const std::string drive_error = sys::DriveConfigurationError();
  if (!drive_error.empty()) {
    std::fprintf(stderr, "noxwatch: %s\n", drive_error.c_str());
    return kExitBadDriveConfiguration;
  }

  const std::vector<PresentVolume> volumes = PresentVolumes();
  const std::vector<BackupEntry> backups = ListBackups();
  std::string json;
  int exit_code = 0;
  if (ids.empty()) {
    PrintTable(backups, volumes);
    json = "{\"backups\": [";
    for (std::size_t i = 0; i < backups.size(); ++i) {
      if (i) json += ", ";
      AppendBackup(json, backups[i], volumes);
    }
    json += "]}\n";
  } else {
    json = "{\"results\": [";
    std::vector<Result> results;
    const bool all = std::find(ids.begin(), ids.end(), L"all") != ids.end();
    for (const BackupEntry& entry : backups) {
      if (all || std::find(ids.begin(), ids.end(), entry.id) != ids.end()) {
        results.push_back({entry.id, RestoreBackup(entry, volumes, to_folder, removal_log)});
      }
    }
    for (const std::wstring& id : ids) {
      if (id == L"all") continue;
      const bool known = std::any_of(backups.begin(), backups.end(), [&](const BackupEntry& e) { return e.id == id; });
      if (!known) results.push_back({id, {}, true});
    }
    int refused = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const Result& r = results[i];
      const bool restored = !r.unknown_id && r.outcome.result == RestoreResult::kRestored;
      if (!restored) ++refused;
      const std::wstring id = TerminalText(r.id);
      if (r.unknown_id) {
        std::printf("%ls: refused: no backup has this id\n", id.c_str());
      } else if (r.outcome.target.empty()) {
        std::printf("%ls: %s\n", id.c_str(), RestoreResultText(r.outcome.result));
      } else {
        std::printf("%ls -> %ls: %s\n", id.c_str(), ShownDrivePath(r.outcome.target).c_str(),
                    RestoreResultText(r.outcome.result));
      }
      if (i) json += ", ";
      json += "{\"id\": ";
      AppendJsonString(json, r.id);
      json += ", \"result\": \"";
      json += r.unknown_id ? "unknown-id" : ResultName(r.outcome.result);
      json += "\", \"target\": ";
      if (r.outcome.target.empty()) {
        json += "null";
      } else {
        AppendJsonString(json, r.outcome.target);
      }
      json += "}";
    }
    json += "]}\n";
    if (refused != 0) exit_code = kExitRestoreRefused;
  }
  WriteCommandReport(report_path, json);
  return exit_code;
}

}  // namespace nox::app
