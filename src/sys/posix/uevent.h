// Kernel device events (NETLINK_KOBJECT_UEVENT): what the volume monitor needs to know of one
// message. Messages are "action@devpath" followed by NUL-separated KEY=value lines.
#pragma once

#include <string_view>

namespace nox::sys::posix {

enum class UeventAction { kOther, kAdd, kRemove, kChange };

struct Uevent {
  UeventAction action = UeventAction::kOther;
  bool block_device = false;  // SUBSYSTEM=block: a disk or a partition
};

// Reads ACTION= and SUBSYSTEM=; anything it does not recognise leaves the defaults.
Uevent ParseUevent(std::string_view message);

}  // namespace nox::sys::posix
