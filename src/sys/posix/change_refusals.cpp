#include "sys/change_refusals.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"

namespace nox::sys {

bool IsOnReadOnlyMedium(const std::wstring& path) {
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return false;
  std::string at = host.path;
  // A missing entry would be made in the folder above it, on that folder's medium.
  for (;;) {
    struct statvfs vfs{};
    if (statvfs(at.c_str(), &vfs) == 0) return (vfs.f_flag & ST_RDONLY) != 0;
    const std::size_t slash = at.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    at.resize(slash);
  }
}

bool HasOtherNames(const std::wstring& path) {
  posix::HostPath host;
  return posix::ResolveHostPath(path, &host) && host.exists && posix::HasOtherNames(host.status);
}

}  // namespace nox::sys
