// A quick count of the files a request's deep walk will check: every file in the file
// check's size window below the drives' roots, taken on a thread of its own beside the scan.
// Links and junctions are not followed, as the walk does not follow them.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "fs/drive_enumerator.h"

namespace nox::app {

class CheckedFileCount {
 public:
  CheckedFileCount() = default;
  // Abandons a count still running.
  ~CheckedFileCount();
  CheckedFileCount(const CheckedFileCount&) = delete;
  CheckedFileCount& operator=(const CheckedFileCount&) = delete;

  // Abandons any earlier count and starts counting `drives`.
  void Start(DriveList drives);
  // Ends a running count early; its total stays unknown.
  void Abandon();
  // The total once the count is done, else -1.
  std::int64_t Total() const { return total_; }

  // The count itself, on the calling thread; stops early (returning what it has) once
  // `abandon` is set.
  static std::int64_t Count(const DriveList& drives, const std::atomic<bool>& abandon);

 private:
  std::thread thread_;
  std::atomic<bool> abandon_{false};
  std::atomic<std::int64_t> total_{-1};
};

}  // namespace nox::app
