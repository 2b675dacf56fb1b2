// The counters of a scan request as the collaborators raise them. The controller owns them and
// copies them into the window's block (scan/scan_counters.h); atomic, so that the window's copy
// never reads a torn or racing value.
#pragma once

#include <atomic>
#include <cstdint>

namespace nox {

struct ScanTally {
  std::atomic<std::int32_t> scanned{0};
  std::atomic<std::int32_t> found{0};  // heuristic detections included
  std::atomic<std::int32_t> immunised{0};
  std::atomic<std::int32_t> repaired{0};
  std::atomic<std::int32_t> heuristic{0};
  std::atomic<std::int32_t> deleted{0};
  std::atomic<std::int32_t> deferred{0};  // left for deletion at the next start

  void Clear() {
    for (std::atomic<std::int32_t>* counter : {&scanned, &found, &immunised, &repaired, &heuristic, &deleted, &deferred}) {
      *counter = 0;
    }
  }
};

}  // namespace nox
