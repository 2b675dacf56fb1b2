// Attribute queries of files.h: existence, the folder bit and the DOS attribute bits, and
// their change through the entry opened beneath its drive's root.
#include <sys/stat.h>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/files.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"

namespace nox::sys {

std::uint32_t GetAttributes(const std::wstring& path) {
  if (CheckFault(FaultOp::kGetAttributes)) return kInvalidAttributes;
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return kInvalidAttributes;
  if (!host.exists) {
    SetLastError(win32_error::kFileNotFound);
    return kInvalidAttributes;
  }
  return posix::AttributesOfHost(host.path, host.status);
}

Status SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  if (CheckFault(FaultOp::kSetAttributes)) return StatusFromWin32(LastError());
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return StatusFromWin32(LastError());
  if (!host.exists) return posix::FailWith(win32_error::kFileNotFound);
  posix::FolderForChange entry;
  if (!posix::OpenFolderForChange(host, &entry)) return StatusFromWin32(LastError());
  struct stat st{};
  if (!posix::StatEntry(entry, &st)) return StatusFromWin32(LastError());
  if (S_ISLNK(st.st_mode)) return posix::FailWith(win32_error::kAccessDenied);
  const posix::UniqueFd fd(posix::OpenEntry(entry, true));
  if (!fd.valid()) return StatusFromWin32(LastError());
  if (fstat(fd.get(), &st) != 0) return posix::FailFromErrno();
  if (posix::HasOtherNames(st)) return posix::FailWith(win32_error::kAccessDenied);
  return posix::SetAttributesOfOpenFile(fd.get(), st, attributes);
}

bool PathExists(const std::wstring& path) { return GetAttributes(path) != kInvalidAttributes; }

bool IsDirectoryPath(const std::wstring& path) {
  const std::uint32_t attributes = GetAttributes(path);
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

}  // namespace nox::sys
