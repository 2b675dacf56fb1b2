/*
 * Turns the monitor's volume events into notices posted to the host, which the callback holds by
 * reference and which must outlive it.
 */
#include "app/volume_notice_relay.h"

#include "app/window_messages.h"

namespace nox::app {

Status RelayVolumeNotices(WindowHost& host, sys::VolumeMonitor& monitor) {
  if (host.GetsSystemVolumeNotices()) return kOk;
  return monitor.Start([&host](sys::VolumeEvent event, std::uint32_t unit_mask) {
    host.PostVolumeNotice(event == sys::VolumeEvent::kArrival ? kDbtDeviceArrival : kDbtDeviceRemoveComplete, unit_mask);
  });
}

}  // namespace nox::app
