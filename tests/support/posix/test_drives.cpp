#include "support/test_drives.h"

#include <stdlib.h>

#include <string_view>

#include "sys/posix/drive_map.h"

namespace nox::test {
namespace {

constexpr char kDrivesVariable[] = "NOXWATCH_DRIVES";

// The drive list without its removable entries ("E=removable:/x;F=fixed:/y" gives "F=fixed:/y").
std::string WithoutRemovable(std::string_view drives) {
  std::string kept;
  while (!drives.empty()) {
    const std::size_t end = drives.find(';');
    const std::string_view entry = drives.substr(0, end);
    if (entry.find("=removable:") == std::string_view::npos) {
      if (!kept.empty()) kept += ';';
      kept += entry;
    }
    drives = end == std::string_view::npos ? std::string_view() : drives.substr(end + 1);
  }
  return kept;
}

}  // namespace

bool OnlyTestDrivesPresent() { return true; }

std::wstring FixedTestRoot() { return L"F:\\"; }

ScopedNoRemovableDrive::ScopedNoRemovableDrive() {
  const char* drives = getenv(kDrivesVariable);
  if (!drives) return;
  previous_ = drives;
  setenv(kDrivesVariable, WithoutRemovable(previous_).c_str(), 1);
  sys::posix::ReloadDriveMap();
  active_ = true;
}

ScopedNoRemovableDrive::~ScopedNoRemovableDrive() {
  if (!active_) return;
  setenv(kDrivesVariable, previous_.c_str(), 1);
  sys::posix::ReloadDriveMap();
}

}  // namespace nox::test
