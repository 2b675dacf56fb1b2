// The execute permission, added for whoever may read the file, through the file's own
// descriptor opened beneath its drive's root.
#include "sys/runnable_file.h"

#include <sys/stat.h>

#include "sys/last_error.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/folder_for_change.h"

namespace nox::sys {

Status MakeRunnable(const std::wstring& path) {
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return StatusFromWin32(LastError());
  if (!host.exists) return posix::FailWith(win32_error::kFileNotFound);
  posix::FolderForChange entry;
  if (!posix::OpenFolderForChange(host, &entry)) return StatusFromWin32(LastError());
  const posix::UniqueFd fd(posix::OpenEntry(entry, false));
  if (!fd.valid()) return StatusFromWin32(LastError());
  struct stat st{};
  if (fstat(fd.get(), &st) != 0) return posix::FailFromErrno();
  const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  if (fchmod(fd.get(), (st.st_mode & 07777) | readable >> 2) != 0) return posix::FailFromErrno();
  return kOk;
}

}  // namespace nox::sys
