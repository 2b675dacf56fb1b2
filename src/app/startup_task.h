// The start-up thread: background housekeeping started with the window (not in silent mode):
// the update configuration, the rescue tool on Windows XP, then the version check and
// self-update.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace nox::app {

class StartupTask {
 public:
  StartupTask() = default;
  ~StartupTask() { StopStartupThread(); }
  StartupTask(const StartupTask&) = delete;
  StartupTask& operator=(const StartupTask&) = delete;

  void StartStartupThread();
  // Asks the thread to stop and waits a few seconds for it to reach a step boundary, so that
  // nothing it writes is left half-done (a download ends at once and deletes its file); a
  // thread that still runs then is left to end with the process.
  void StopStartupThread();

 private:
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
  };
  static void Run(Shared& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace nox::app
