// Kernel device events arrive on a socket any process in the netlink group can write to:
// every message, however malformed, must parse without harm.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sys/posix/uevent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nox::sys::posix::ParseUevent(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
