// Stopping the process that runs a threat's file before the file is deleted, and finding
// processes by image name or full path.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox {

// Ends the process found for `path`: by full path when it holds ":\", else by bare image name.
// kFalse when no process was found; kOk once it is ended or gone; else why it could not be.
Status KillProcessByPath(const std::wstring& path);
// The process KillProcessByPath ends first: found by full path when `path` holds ":\\", else by
// bare image name; 0 for none.
std::uint32_t FindThreatProcess(const std::wstring& path);
// Id of the first process whose image name equals `name` without regard to case; 0 for none.
std::uint32_t FindProcessByName(const std::wstring& name);
// Id of the first process whose image is the file `path` (compared without regard to case);
// 0 for none or when the path has no folder part.
std::uint32_t FindProcessByPath(const std::wstring& path);
// Enables a privilege ("SeDebugPrivilege", "SeShutdownPrivilege") in the program's own token.
// Linux has no such tokens: it always fails there.
Status EnablePrivilege(const std::wstring& name);

}  // namespace nox
