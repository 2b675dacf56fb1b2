// The class of the volume monitor's window, by which it is found among the top-level windows
// (the tests find it so).
#pragma once

namespace nox::sys::win32 {

inline constexpr wchar_t kVolumeMonitorWindowClass[] = L"NoxWatchVolumeMonitor";

}  // namespace nox::sys::win32
