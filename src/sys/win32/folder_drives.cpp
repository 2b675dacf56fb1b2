// Drives named on the command line: on Windows each must be a drive's root that is present;
// the drive map is the system's, so nothing is put in force.
#include "sys/folder_drives.h"

#include <utility>

#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox::sys {

Status UseFoldersAsDrives(const std::vector<std::wstring>& folders, std::vector<std::wstring>* roots,
                          std::wstring* bad) {
  std::vector<std::wstring> named;
  for (const std::wstring& folder : folders) {
    std::wstring root = folder;
    if (root.size() == 3 && root[2] == L'/') root[2] = L'\\';
    if (root.size() == 2 && root[1] == L':') root += L'\\';
    if (!IsDriveRoot(root) || DriveTypeOf(root) == DriveType::kNoRootDir) {
      *bad = folder;
      SetLastError(win32_error::kPathNotFound);
      return StatusFromWin32(win32_error::kPathNotFound);
    }
    root[0] = static_cast<wchar_t>(root[0] & ~0x20);
    named.push_back(root);
  }
  *roots = std::move(named);
  return kOk;
}

std::wstring ShownPath(const std::wstring& drive_path) { return std::wstring(PlainFormOf(drive_path)); }

}  // namespace nox::sys
