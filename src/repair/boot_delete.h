// Deleting a file now or, when it stays locked, at the next start of the system: the system's
// pending-deletion list and the boot-time deletion list that the boot driver reads.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox {

// True when the file is gone now (or the path is a folder or no longer exists); false when its
// deletion was deferred to the next start. `backup` 1 copies the file to the backup folder first.
bool DeleteNowOrAtReboot(const std::wstring& path, int backup);

// kOk when `path` is in the boot-time deletion list afterwards (added now or already there);
// kFail when the boot service cannot be installed, the list is full or cannot be written.
Status AddToBootDeleteList(const std::wstring& path);

}  // namespace nox
