// A volume's label and identifier on Linux, as udev names them: the links in
// /dev/disk/by-label and /dev/disk/by-uuid that lead to the block device holding the drive.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "sys/path_rules.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/volumes.h"

namespace nox::sys {
namespace {

// udev writes characters that are unsafe in a file name as "\xHH".
std::string UnescapeUdevName(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 2, "\\x") == 0 && i + 4 <= name.size()) {
      char* end = nullptr;
      const std::string digits = name.substr(i + 2, 2);
      const long value = std::strtol(digits.c_str(), &end, 16);
      if (end == digits.c_str() + 2) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

// The name of the link in `folder` that leads to the block device `device`; empty if none.
std::string LinkNameFor(const char* folder, dev_t device) {
  DIR* listing = opendir(folder);
  if (listing == nullptr) return {};
  std::string found;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st{};
    const std::string link = std::string(folder) + "/" + entry->d_name;
    if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
      found = UnescapeUdevName(entry->d_name);
      break;
    }
  }
  closedir(listing);
  return found;
}

}  // namespace

Status GetVolumeName(const std::wstring& root, VolumeName* name) {
  const wchar_t letter = DriveLetterOf(root);
  const auto map = posix::CurrentDriveMap(true);
  const posix::Drive* drive = letter == 0 ? nullptr : posix::FindDrive(*map, letter);
  if (drive == nullptr) return posix::FailWith(win32_error::kPathNotFound);
  struct stat st{};
  if (stat(drive->root.c_str(), &st) != 0) return posix::FailFromErrno();
  name->label = posix::WideTextOf(LinkNameFor("/dev/disk/by-label", st.st_dev));
  name->serial = posix::WideTextOf(LinkNameFor("/dev/disk/by-uuid", st.st_dev));
  return kOk;
}

}  // namespace nox::sys
