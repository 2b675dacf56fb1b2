// The boot-time cleaner on Linux: noxwatch-bootclean beside the program, run by a systemd unit
// in the system's unit folder (NOXWATCH_UNIT_FOLDER replaces /etc/systemd/system, for tests).
// The unit carries the registry store, drive map and Windows folder in force when it was
// installed (again at every listing), so that it reads the list this program wrote, over the
// same drive letters.
#include "sys/boot_time_cleaner.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sys/posix/boot_clean_unit.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/posix/registry_store.h"
#include "sys/registry.h"
#include "sys/volumes.h"

namespace nox::sys {
namespace {

constexpr char kCleanerName[] = "noxwatch-bootclean";
// The drives in force when the last file was listed.
constexpr wchar_t kListingRecordKey[] = L"SOFTWARE\\noxwatch\\BootTimeCleaner";
constexpr wchar_t kListedDrivesValue[] = L"ListedDrives";

std::string UnitFolder() {
  const char* configured = std::getenv("NOXWATCH_UNIT_FOLDER");
  return configured != nullptr && configured[0] == '/' ? configured : "/etc/systemd/system";
}

std::string UnitPath() { return UnitFolder() + "/" + posix::kBootCleanUnitName; }

std::string WantsLinkPath() {
  return UnitFolder() + "/" + posix::kBootCleanWantedBy + ".wants/" + posix::kBootCleanUnitName;
}

bool CleanerPath(std::string* path) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  const std::string program(buffer, static_cast<std::size_t>(n));
  *path = program.substr(0, program.rfind('/') + 1) + kCleanerName;
  return access(path->c_str(), X_OK) == 0;
}

const char* DriveTypeName(DriveType type) {
  switch (type) {
    case DriveType::kRemovable: return "removable";
    case DriveType::kFixed: return "fixed";
    case DriveType::kRamdisk: return "ramdisk";
    case DriveType::kCdrom: return "cdrom";
    case DriveType::kRemote: return "remote";
    default: return nullptr;
  }
}

// The drive map in force, detected or given, spelt as NOXWATCH_DRIVES: the cleaner must read
// listed paths over the letters they were listed under, never over whatever volumes get those
// letters at boot. A drive whose folder cannot be spelt there is left out, and its entries are
// refused; a folder missing at boot makes the map unusable, and the list waits.
std::string DriveSpecInForce() {
  std::string spec;
  for (const posix::Drive& drive : posix::CurrentDriveMap()->drives) {
    const char* type = DriveTypeName(drive.type);
    if (type == nullptr || drive.letter > 0x7F || drive.root.find(';') != std::string::npos) continue;
    if (!spec.empty()) spec += ';';
    spec += static_cast<char>(drive.letter);
    spec += std::string("=") + type + ":" + drive.root;
  }
  return spec;
}

std::vector<std::pair<std::string, std::string>> EnvironmentInForce() {
  std::vector<std::pair<std::string, std::string>> environment{{"NOXWATCH_REGISTRY", posix::RegistryStorePath()},
                                                               {"NOXWATCH_DRIVES", DriveSpecInForce()}};
  const char* windows = std::getenv("NOXWATCH_WINDOWS");
  if (windows != nullptr && *windows != '\0') environment.emplace_back("NOXWATCH_WINDOWS", windows);
  return environment;
}

// Written whole beside its final name, then renamed over it.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  FILE* file = std::fopen(temporary.c_str(), "wxe");
  if (file == nullptr) {
    if (unlink(temporary.c_str()) != 0) return false;
    file = std::fopen(temporary.c_str(), "wxe");
    if (file == nullptr) return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

Status InstallBootTimeCleaner() {
  // First, so that even without the right to install the unit the program's own next start
  // knows which drives the list was written over.
  RegistryKey record;
  if (Succeeded(RegistryKey::Create(RegistryRoot::kLocalMachine, kListingRecordKey, &record))) {
    static_cast<void>(record.SetString(kListedDrivesValue, posix::WideTextOf(DriveSpecInForce())));
  }
  std::string cleaner;
  std::string text;
  if (!CleanerPath(&cleaner)) return posix::FailWith(win32_error::kFileNotFound);
  if (!posix::BootCleanUnitText(cleaner, EnvironmentInForce(), &text)) return posix::FailWith(win32_error::kInvalidName);
  if (!WriteWhole(UnitPath(), text)) return posix::FailFromErrno();
  const std::string wants = WantsLinkPath();
  mkdir(wants.substr(0, wants.rfind('/')).c_str(), 0755);
  unlink(wants.c_str());
  if (symlink(UnitPath().c_str(), wants.c_str()) != 0) return posix::FailFromErrno();
  return kOk;
}

bool BootTimeCleanerInstalled() {
  struct stat st{};
  return lstat(WantsLinkPath().c_str(), &st) == 0 && stat(UnitPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ProcessBootListAtProgramStart() {
  if (BootTimeCleanerInstalled()) return false;
  RegistryKey record;
  std::wstring listed;
  return Succeeded(RegistryKey::Open(RegistryRoot::kLocalMachine, kListingRecordKey, false, &record)) &&
         Succeeded(record.QueryString(kListedDrivesValue, &listed)) && listed == posix::WideTextOf(DriveSpecInForce());
}

}  // namespace nox::sys
