// The system folder on Linux: System32 of the mounted Windows installation, when one is named.
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/posix/errno_map.h"
#include "sys/system_paths.h"

namespace nox::sys {

Status GetSystemFolder(std::wstring* path) {
  std::wstring windows;
  const Status status = GetWindowsFolder(&windows);
  if (Failed(status)) return status;
  std::wstring system = JoinPath(windows, L"System32");
  if (!IsDirectoryPath(system)) return posix::FailWith(win32_error::kPathNotFound);
  *path = std::move(system);
  return kOk;
}

}  // namespace nox::sys
