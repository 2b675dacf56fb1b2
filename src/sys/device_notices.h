// Volume arrival and removal notices, for a program with no window that gets them itself: on
// Windows the monitor takes the system's WM_DEVICECHANGE broadcasts in a hidden window of its
// own; on Linux it watches the kernel's device events and the mount table. Both report the
// drive letters that came and went.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sys/status.h"

namespace nox::sys {

enum class VolumeEvent { kArrival, kRemoval };

// `unit_mask` holds one bit per drive letter, bit 0 = A: the letters that appeared (arrival)
// or went away (removal; may be 0 when a device left without a drive letter of its own).
// Called on the monitor's own thread: the receiver hands it over to its UI thread.
using VolumeNotice = std::function<void(VolumeEvent event, std::uint32_t unit_mask)>;

class VolumeMonitor {
 public:
  VolumeMonitor();
  // Stops the monitor and waits for its thread.
  ~VolumeMonitor();
  VolumeMonitor(const VolumeMonitor&) = delete;
  VolumeMonitor& operator=(const VolumeMonitor&) = delete;

  // Starts watching; kFail without a receiver, when already started, or when nothing can be
  // watched.
  Status Start(VolumeNotice notice);
  // No notice is delivered once Stop returns. Safe to call when not started.
  void Stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nox::sys
