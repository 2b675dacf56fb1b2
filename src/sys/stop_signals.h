// The requests to stop that a long-running program without a window receives from outside:
// SIGTERM and SIGINT on Linux (a service manager's stop, Ctrl+C on the terminal).
#pragma once

#include <functional>
#include <memory>

#include "sys/status.h"

namespace nox::sys {

class StopSignals {
 public:
  StopSignals();
  // Stops listening and restores the signals' usual effect.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Calls `on_stop` on a thread of its own for each request to stop. Must be started before
  // the program starts its other threads, which would otherwise receive the signals
  // themselves. kFail without a receiver, when already started, or where the platform has no
  // such requests (the Windows program, which its window ends).
  Status Start(std::function<void()> on_stop);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nox::sys
