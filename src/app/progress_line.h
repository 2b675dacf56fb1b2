// The progress of a running request on the terminal: one line on standard error, redrawn at
// most ten times a second from the controller's counters, and left in its final state when the
// request ends. Nothing is written when standard error is not a terminal (a pipe, a file, the
// Windows program), so that what scripts read stays as it was.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "app/checked_file_count.h"
#include "app/scan_progress.h"
#include "fs/drive_enumerator.h"
#include "removal/scan_tally.h"

namespace nox::app {

class ProgressLine {
 public:
  // `tally` outlives the line. `on_terminal`: whether standard error is a terminal.
  ProgressLine(const ScanTally& tally, bool on_terminal);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // A request of `mode` started; `drives` are those its deep walk goes through, counted
  // beside it for the percentage.
  void Begin(std::int32_t mode, DriveList drives);
  // The request ended: the line shows its final state and the terminal moves past it.
  void End();

  // The drives a request of `mode` walks deeply: the removable ones, and for a full scan the
  // fixed drives and RAM disks too.
  static DriveList DrivesWalkedBy(std::int32_t mode);

 private:
  void Run();
  ProgressSample Sample(bool finished) const;
  void Draw(const ProgressSample& sample) const;

  const ScanTally& tally_;
  const bool on_terminal_;
  CheckedFileCount count_;
  std::int32_t mode_ = 0;
  std::uint32_t started_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace nox::app
