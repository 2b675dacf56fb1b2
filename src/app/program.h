// The program's entry, shared by the platforms' entry points: switches, the log, the single
// instance, and the main window's message loop.
#pragma once

#include <string>
#include <vector>

namespace nox::app {

// Exit codes: 0 after the normal closing sequence or when another instance runs, 1 after the
// window's OK command, 2 after its Cancel command, 3 when the drive configuration is unusable.
inline constexpr int kExitBadDriveConfiguration = 3;

int RunProgram(const std::vector<std::wstring>& arguments);

}  // namespace nox::app
