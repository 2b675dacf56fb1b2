// The volume notices of a window host that does not get them from the system (the headless
// host, the Linux window): the platform's volume monitor hands each to the host as the
// system's WM_DEVICECHANGE. The Windows dialog gets them itself, and takes no monitor.
#pragma once

#include "app/window_host.h"
#include "sys/device_notices.h"
#include "sys/status.h"

namespace nox::app {

// Starts `monitor` towards `host` unless the host gets the system's notices itself (then kOk
// and nothing started); kFail when the monitor cannot start.
Status RelayVolumeNotices(WindowHost& host, sys::VolumeMonitor& monitor);

}  // namespace nox::app
