// Windows delivers volume notices to the main window as WM_DEVICECHANGE, so this monitor
// never calls back.
#include "sys/device_notices.h"

namespace nox::sys {

struct VolumeMonitor::State {};

VolumeMonitor::VolumeMonitor() = default;
VolumeMonitor::~VolumeMonitor() = default;

Status VolumeMonitor::Start(VolumeNotice) { return kOk; }
void VolumeMonitor::Stop() {}

}  // namespace nox::sys
