// The watching program ("/watch"): without a window, until it is told to stop, it scans each
// removable drive that arrives as the USB request scans a drive (root sweep, immunisation,
// deep walk), one at a time and in the order they came, and leaves a report for each in the
// reports folder. A drive that leaves while it is scanned ends its scan at the next stop check
// (the removal in progress finishes whole), as does a request to stop the program.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <string>

#include "app/progress_line.h"
#include "app/scan_report.h"
#include "fs/drive_enumerator.h"
#include "log/logger.h"
#include "scan/request_done_sink.h"
#include "scan/scan_controller.h"
#include "sys/stop_signals.h"
#include "sys/volumes.h"

namespace nox::app {

class WatchStation final : public RequestDoneSink {
 public:
  // `log` takes a line for every file removed.
  explicit WatchStation(std::shared_ptr<ZLogger> log);
  WatchStation(const WatchStation&) = delete;
  WatchStation& operator=(const WatchStation&) = delete;

  // Takes over the requests to stop. Called before the program starts any other thread, which
  // would otherwise receive them. False where the platform has none to offer.
  bool ListenForStop();
  // Before Run: the threads the drive walks read files with (0, the default, follows the CPU).
  void SetReadAheadThreads(int threads) { controller_.SetReadAheadThreads(threads); }
  // Watches until asked to stop; the program's exit code.
  int Run();

  // The worker's end of a drive scan.
  void PostCommand(std::uint32_t command_id) override;

 private:
  void OnArrival(std::uint32_t unit_mask);
  void OnRemoval();
  void StartNextScan();
  void FinishScan();
  std::wstring NewReportPath(const std::wstring& root) const;

  sys::StopSignals stop_signals_;
  ScanController controller_;
  ProgressLine progress_;
  std::wstring reports_folder_;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Shared with the monitor, the worker and the signal thread, under mutex_.
  std::deque<std::wstring> arrived_;
  bool removal_seen_ = false;
  bool scan_done_ = false;
  bool stop_requested_ = false;

  // The main thread's own.
  std::optional<DriveEntry> scanning_;
  ReportVolume volume_;
  bool stop_passed_on_ = false;
};

}  // namespace nox::app
