// Where the program and the system live, as drive paths over the Linux file system.
#include "sys/system_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "sys/path_rules.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"

namespace nox::sys {

Status GetProgramPath(std::wstring* path) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return posix::FailFromErrno();
  *path = posix::DrivePathOfHost(std::string_view(buffer, static_cast<std::size_t>(n)));
  return kOk;
}

// Only a Windows installation mounted somewhere has a Windows folder; this system has none.
Status GetWindowsFolder(std::wstring* path) {
  const char* configured = std::getenv("NOXWATCH_WINDOWS");
  if (configured == nullptr || *configured == '\0') return posix::FailWith(win32_error::kFileNotFound);
  const std::wstring wide = posix::WideTextOf(configured);
  posix::HostPath host;
  if (!posix::ResolveHostPath(wide, &host) || !host.exists || !S_ISDIR(host.status.st_mode)) {
    return posix::FailWith(win32_error::kFileNotFound);
  }
  DrivePath parsed;
  ParseDrivePath(wide, &parsed);
  *path = FormatDrivePath(parsed);
  return kOk;
}

// With a trailing separator, as GetTempPathW gives it.
Status GetTempFolder(std::wstring* path) {
  const char* configured = std::getenv("TMPDIR");
  std::string folder = configured != nullptr && configured[0] == '/' ? configured : "/tmp";
  char real[PATH_MAX];
  if (realpath(folder.c_str(), real) != nullptr) folder = real;
  std::wstring drive_path = posix::DrivePathOfHost(folder);
  if (!IsPathSeparator(drive_path.back())) drive_path += L'\\';
  *path = std::move(drive_path);
  return kOk;
}

}  // namespace nox::sys
