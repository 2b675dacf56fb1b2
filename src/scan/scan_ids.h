// Command identifiers that the scan controller sends to the window that owns it; every host
// of the window (Windows dialog, GTK window, headless host) delivers them as WM_COMMAND.
#pragma once

#include <cstdint>

namespace nox {

// Posted after every request, whatever its mode and result.
inline constexpr std::uint32_t kIdScanDone = 57601;

}  // namespace nox
