// Kernel uevent messages: NUL-separated lines; only the keys the volume monitor needs are read.
#include "sys/posix/uevent.h"

namespace nox::sys::posix {

Uevent ParseUevent(std::string_view message) {
  Uevent event;
  while (!message.empty()) {
    const std::size_t end = message.find('\0');
    const std::string_view line = message.substr(0, end);
    message = end == std::string_view::npos ? std::string_view{} : message.substr(end + 1);
    if (line.starts_with("ACTION=")) {
      const std::string_view action = line.substr(7);
      if (action == "add") event.action = UeventAction::kAdd;
      else if (action == "remove") event.action = UeventAction::kRemove;
      else if (action == "change") event.action = UeventAction::kChange;
      else event.action = UeventAction::kOther;
    } else if (line.starts_with("SUBSYSTEM=")) {
      event.block_device = line.substr(10) == "block";
    }
  }
  return event;
}

}  // namespace nox::sys::posix
