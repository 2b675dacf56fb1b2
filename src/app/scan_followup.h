// The questions that follow the end of a request in a visible window: the Delphi notice, the
// rescue tool's security program, and a restart when files wait for deletion.
#pragma once

#include "scan/scan_controller.h"
#include "scan/scan_counters.h"

namespace nox::app {

// `counters` are the request's final counters; `os_class` is the Windows version class;
// `controller` ran the request and keeps what it learnt of the Delphi virus.
void AskAfterScan(const ScanCounters& counters, int os_class, ScanController& controller);

}  // namespace nox::app
