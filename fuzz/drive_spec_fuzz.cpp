// The drive list from the environment is typed by users: any text either yields drives or an
// error, without harm. Folders it names are looked up on this system, read-only.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sys/posix/drive_map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nox::sys::posix::ParseDriveSpec(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
