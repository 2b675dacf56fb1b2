// The result counters of a scan request, copied as one block by the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "removal/scan_tally.h"

namespace nox {

inline constexpr std::size_t kScanCounterCount = 9;

// Indexes into ScanCounters; [2] and [8] are not used and stay 0.
inline constexpr std::size_t kCounterScanned = 0;
inline constexpr std::size_t kCounterFound = 1;  // heuristic detections included
inline constexpr std::size_t kCounterImmunised = 3;
inline constexpr std::size_t kCounterRepaired = 4;
inline constexpr std::size_t kCounterHeuristic = 5;
inline constexpr std::size_t kCounterDeleted = 6;
inline constexpr std::size_t kCounterDeferred = 7;  // left for deletion at the next start

using ScanCounters = std::array<std::int32_t, kScanCounterCount>;

// The tally as the window's block. A copy taken while the worker counts may mix older and
// newer counters.
inline ScanCounters CountersOf(const ScanTally& tally) {
  ScanCounters out{};
  out[kCounterScanned] = tally.scanned;
  out[kCounterFound] = tally.found;
  out[kCounterImmunised] = tally.immunised;
  out[kCounterRepaired] = tally.repaired;
  out[kCounterHeuristic] = tally.heuristic;
  out[kCounterDeleted] = tally.deleted;
  out[kCounterDeferred] = tally.deferred;
  return out;
}

}  // namespace nox
