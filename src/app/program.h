// The program's entry, shared by the platforms' entry points: switches, the log, the single
// instance, and the main window's message loop.
#pragma once

#include <string>
#include <vector>

#include "app/window_host.h"

namespace nox::app {

// Exit codes: 0 after the normal closing sequence or when another instance runs, 1 after the
// window's OK command, 2 after its Cancel command, 3 when the drive configuration is unusable,
// 4 when the window was asked for without a display and no request was given, 5 for a silent
// start without a request, 6 when "/watch" cannot run on this platform.
inline constexpr int kExitBadDriveConfiguration = 3;
inline constexpr int kExitNoDisplay = 4;
inline constexpr int kExitSilentWithoutRequest = 5;
inline constexpr int kExitWatchUnavailable = 6;

// `has_display`: the platform's entry says whether a window could be shown at all. Without
// one, a start that asks for the window runs its request as a silent start would.
// `open_window` opens the platform's window for a start that is not silent; without one (a
// platform whose window is not built) such a start runs without a window.
int RunProgram(const std::vector<std::wstring>& arguments, bool has_display, WindowOpener open_window);

}  // namespace nox::app
