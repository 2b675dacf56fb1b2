// The Windows program is ended through its window; there is nothing to listen to.
#include "sys/stop_signals.h"

namespace nox::sys {

struct StopSignals::State {};

StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;

Status StopSignals::Start(std::function<void()>) { return kFail; }

}  // namespace nox::sys
