// Command-line file names on Linux are host paths: the folder is resolved on the host, then
// mapped to its drive path.
#include <limits.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "sys/last_error.h"
#include "sys/posix/host_path.h"
#include "sys/system_paths.h"

namespace nox::sys {

Status ResolveCommandLinePath(const std::wstring& argument, std::wstring* path) {
  const std::string host = posix::HostNameOf(argument);
  const std::size_t slash = host.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  const std::string name = slash == std::string::npos ? host : host.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    SetLastError(win32_error::kInvalidName);
    return StatusFromWin32(win32_error::kInvalidName);
  }
  std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), &free);
  if (!real) {
    SetLastError(win32_error::kPathNotFound);
    return StatusFromWin32(win32_error::kPathNotFound);
  }
  std::string full = real.get();
  if (full != "/") full += '/';
  *path = posix::DrivePathOfHost(full + name);
  return kOk;
}

}  // namespace nox::sys
