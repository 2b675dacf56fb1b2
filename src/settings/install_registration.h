// The registration every normal start leaves in the install key: that the program has run on
// this machine, where it ran from, and whether this is the first start here.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox {

// Records "noxwatch.exe" 1, "KillRunOnceComplete" 1 and "Path" (the folder of `program`, the
// running program's full path) in the install key. kOk exactly when "KillRunOnceComplete" was
// absent or 0 before, the first start on this machine; kFalse on a later start; the key's
// failure when it cannot be opened.
Status RegisterInstall(const std::wstring& program);

}  // namespace nox
