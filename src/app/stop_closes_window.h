// A windowed run asked to stop from outside, closed as its user would close it.
#pragma once

#include <mutex>

#include "app/window_host.h"
#include "sys/stop_signals.h"

namespace nox::app {

// The requests to stop (SIGTERM, SIGINT) end a windowed run as its close button does: the
// window is asked to close, and the closing sequence removes what the run left beside the
// program. A request that comes before the window runs reaches it once it does.
class StopClosesWindow {
 public:
  // Before the window's toolkit starts threads of its own, which would otherwise receive the
  // signals and end the program at once. False where there are no such requests.
  bool Listen();
  // `window` receives the requests until Detach, which comes before it is destroyed.
  void Attach(WindowHost* window);
  void Detach();

 private:
  std::mutex mutex_;
  WindowHost* window_ = nullptr;
  bool requested_ = false;
  // Last, so that its thread has ended before the rest goes.
  sys::StopSignals signals_;
};

}  // namespace nox::app
