#include "app/drive_status_command.h"

#include <cstdio>

#include "app/command_arguments.h"
#include "app/program.h"
#include "app/restore_command.h"
#include "app/terminal_text.h"
#include "log/json_text.h"
#include "removal/backup_restore.h"
#include "removal/immunisation.h"
#include "removal/immunisation_removal.h"
#include "settings/usb_write_protection.h"
#include "sys/folder_drives.h"
#include "sys/os_class.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox::app {
namespace {

constexpr wchar_t kStatusSwitch[] = L"/status";
constexpr wchar_t kUnimmuniseSwitch[] = L"/unimmunise";
// The one path a drive is immunised at.
constexpr wchar_t kAutorunName[] = L"autorun.inf";

const char* DriveTypeText(sys::DriveType type) {
  switch (type) {
    case sys::DriveType::kRemovable: return "removable";
    case sys::DriveType::kFixed: return "fixed";
    case sys::DriveType::kRemote: return "remote";
    case sys::DriveType::kCdrom: return "cdrom";
    case sys::DriveType::kRamdisk: return "ramdisk";
    default: return "unknown";
  }
}

// "E", "E:" or "E:\" (any case) as the root "E:\" of a drive present; empty otherwise.
std::wstring RootOfDriveArgument(const std::wstring& argument) {
  std::wstring text = argument;
  if (text.size() == 1) text += L':';
  if (text.size() == 2) text += L'\\';
  if (!IsDriveRoot(text)) return {};
  text[0] = DriveLetterOf(text);
  return sys::DriveTypeOf(text) == sys::DriveType::kNoRootDir ? std::wstring() : text;
}

// Both commands need the report's path and a usable drive map before they look at any drive:
// 0 when they have both, else the exit code, with the reason printed.
int StartCode(const std::vector<std::wstring>& arguments, std::wstring* report_path) {
  if (!ResolvedPathAfter(arguments, L"/report", report_path)) return kExitRestoreUsage;
  const std::string drive_error = sys::DriveConfigurationError();
  if (!drive_error.empty()) {
    std::fprintf(stderr, "noxwatch: %s\n", drive_error.c_str());
    return kExitBadDriveConfiguration;
  }
  return 0;
}

}  // namespace

bool HasStatusSwitch(const std::vector<std::wstring>& arguments) { return HasCommandSwitch(arguments, kStatusSwitch); }
bool HasUnimmuniseSwitch(const std::vector<std::wstring>& arguments) {
  return HasCommandSwitch(arguments, kUnimmuniseSwitch);
}

int RunStatusCommand(const std::vector<std::wstring>& arguments) {
  std::wstring report_path;
  if (const int refused = StartCode(arguments, &report_path); refused != 0) return refused;
  // The switch covers removable drives only, and machine-wide.
  const bool usb_protected = IsUsbReadOnly(sys::GetOsClass());
  const std::vector<BackupEntry> backups = ListBackups();
  std::string json = "{\"drives\": [";
  // The drive's letter, which the log names, and last its folder as the user knows it (on
  // Windows its root).
  std::printf("%-5s %-9s %-9s %-15s %-7s %s\n", "drive", "type", "immunised", "write-protected", "backups", "folder");
  bool first = true;
  for (const std::wstring& root : sys::LogicalDriveRoots()) {
    const sys::DriveType type = sys::DriveTypeOf(root);
    const bool immunised = IsImmunisedFolder(JoinPath(root, kAutorunName));
    const bool write_protected = type == sys::DriveType::kRemovable && usb_protected;
    int count = 0;
    if (sys::VolumeIdentity identity; Succeeded(sys::GetVolumeIdentity(root, &identity))) {
      for (const BackupEntry& entry : backups) count += entry.has_record && entry.record.serial == identity.serial;
    }
    std::printf("%-5ls %-9s %-9s %-15s %-7d %ls\n", root.substr(0, 2).c_str(), DriveTypeText(type),
                immunised ? "yes" : "no", write_protected ? "yes" : "no", count,
                TerminalText(sys::ShownPath(root)).c_str());
    json += first ? "{\"root\": " : ", {\"root\": ";
    first = false;
    AppendJsonString(json, root);
    json += std::string(", \"type\": ") + std::to_string(static_cast<std::int32_t>(type)) +
            ", \"immunised\": " + (immunised ? "true" : "false") +
            ", \"write_protected\": " + (write_protected ? "true" : "false") +
            ", \"backups\": " + std::to_string(count) + "}";
  }
  json += "]}\n";
  WriteCommandReport(report_path, json);
  return 0;
}

int RunUnimmuniseCommand(const std::vector<std::wstring>& arguments) {
  std::wstring report_path;
  if (const int refused = StartCode(arguments, &report_path); refused != 0) return refused;
  const std::vector<std::wstring> drives = ArgumentsOf(arguments, kUnimmuniseSwitch);
  if (drives.empty()) {
    std::fprintf(stderr, "noxwatch: /unimmunise needs a drive, such as E:\n");
    return kExitRestoreUsage;
  }
  std::string json = "{\"results\": [";
  int exit_code = 0;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    const std::wstring root = RootOfDriveArgument(drives[i]);
    if (root.empty()) {
      std::fprintf(stderr, "noxwatch: no drive %ls is present\n", TerminalText(drives[i]).c_str());
      return kExitRestoreUsage;
    }
    const std::wstring path = JoinPath(root, kAutorunName);
    const ImmunisationRemoval removal = RemoveImmunisation(path);
    const char* result = "removed";
    const char* text = "removed the program's immunisation folder";
    switch (removal) {
      case ImmunisationRemoval::kRemoved: break;
      case ImmunisationRemoval::kAbsent:
        result = "absent", text = "nothing to remove: the drive is not immunised";
        break;
      case ImmunisationRemoval::kNotOurs:
        result = "not-ours", text = "left alone: it is not the program's immunisation folder";
        break;
      case ImmunisationRemoval::kHoldsOthers:
        result = "holds-others", text = "left alone: the immunisation folder holds other entries";
        break;
      case ImmunisationRemoval::kFailed:
        result = "failed", text = "the immunisation folder could not be removed";
        break;
    }
    if (removal != ImmunisationRemoval::kRemoved && removal != ImmunisationRemoval::kAbsent) {
      exit_code = kExitRestoreRefused;
    }
    std::printf("%ls: %s\n", TerminalText(path).c_str(), text);
    if (i) json += ", ";
    json += "{\"path\": ";
    AppendJsonString(json, path);
    json += std::string(", \"result\": \"") + result + "\"}";
  }
  json += "]}\n";
  WriteCommandReport(report_path, json);
  return exit_code;
}

}  // namespace nox::app
