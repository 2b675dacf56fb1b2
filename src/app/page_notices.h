// The texts the main window pushes to the page about a request, and the drive roots that a
// volume-arrival notice names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan_counters.h"

namespace nox::app {

// "Scan_Info": files scanned, threats found, deleted, repaired.
std::wstring FormatScanInfo(const ScanCounters& c);
// "Scan_Result": files scanned, threats found less heuristic ones, heuristic, deleted,
// repaired, immunised.
std::wstring FormatScanResult(const ScanCounters& c);
// "C:\" to "Z:\" for the bits set in `unit_mask` (bit 0 = A:); A: and B: are left out.
std::vector<std::wstring> RootsOfUnitMask(std::uint32_t unit_mask);

}  // namespace nox::app
