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
  // For the progress shown while a request runs: the bytes the file check read, and the
  // letter of the drive the deep walk is in (0 before the first).
  std::atomic<std::int64_t> checked_bytes{0};
  std::atomic<wchar_t> walked_drive{0};

  void Clear() {
    for (std::atomic<std::int32_t>* counter : {&scanned, &found, &immunised, &repaired, &heuristic, &deleted, &deferred}) {
      *counter = 0;
    }
    checked_bytes = 0;
    walked_drive = 0;
  }
};

}  // namespace nox
