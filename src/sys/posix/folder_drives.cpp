// Folders named on the command line as removable drives, and drive paths shown as host paths.
#include "sys/folder_drives.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/host_path.h"
#include "sys/volumes.h"

namespace nox::sys {
namespace {

// Gives a list of folders drive letters in order from D, and turns drive paths back into host
// paths for display. UseFoldersAsDrives gathers the drives in a local map and installs it once
// every folder has passed; ShownPath looks its letter up in the current map.
constexpr wchar_t kFirstLetter = L'D';

}  // namespace

Status UseFoldersAsDrives(const std::vector<std::wstring>& folders, std::vector<std::wstring>* roots,
                          std::wstring* bad) {
  posix::DriveMap map;
  std::vector<std::wstring> named;
  wchar_t letter = kFirstLetter;
  for (const std::wstring& folder : folders) {
    char real[PATH_MAX];
    struct stat st{};
    const std::string host = posix::HostNameOf(folder);
    // Running out of letters before kHostRootLetter fails like a missing folder, with *bad naming
    // the first one left over.
    if (letter >= posix::kHostRootLetter || realpath(host.c_str(), real) == nullptr || stat(real, &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
      *bad = folder;
      SetLastError(win32_error::kPathNotFound);
      return StatusFromWin32(win32_error::kPathNotFound);
    }
    posix::Drive drive;
    drive.letter = letter;
    drive.type = DriveType::kRemovable;
    drive.root = real;
    drive.device = st.st_dev;
    map.drives.push_back(std::move(drive));
    named.push_back(std::wstring{letter, L':', L'\\'});
    ++letter;
  }
  // Installed last, so a bad folder leaves both the current map and *roots as they were.
  posix::UseDriveMap(std::move(map));
  *roots = std::move(named);
  return kOk;
}

std::wstring ShownPath(const std::wstring& drive_path) {
  const std::wstring_view plain = PlainFormOf(drive_path);
  const posix::Drive* drive = posix::FindDrive(*posix::CurrentDriveMap(), DriveLetterOf(plain));
  if (drive == nullptr || plain.size() < 2) return std::wstring(plain);
  std::string host = drive->root;
  std::wstring_view rest = plain.substr(2);
  while (!rest.empty()) {
    const std::size_t slash = rest.find(L'\\');
    const std::wstring_view name = rest.substr(0, slash);
    if (!name.empty()) {
      // With root /media/a, D:\x\\y becomes /media/a/x/y: the empty name is skipped, and a root
      // ending in a slash gets no second one.
      if (host.empty() || host.back() != '/') host += '/';
      host += posix::HostNameOf(name);
    }
    rest = slash == std::wstring_view::npos ? std::wstring_view() : rest.substr(slash + 1);
  }
  if (host.empty()) host = "/";
  return posix::WideTextOf(host);
}

}  // namespace nox::sys
