// The mount table lists mount points chosen by whoever mounted them: any text parses, and the
// drives detected from it, fresh and again keeping the first letters, come out without harm.
// Whether a volume is removable is decided from the input instead of sysfs, so that both
// kinds are reached; mount points are looked up on this system, read-only.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sys/posix/drive_map.h"

namespace posix = nox::sys::posix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<posix::MountEntry> mounts =
      posix::ParseMountInfo(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto removable = [](const posix::MountEntry& m) { return m.minor % 2 == 1; };
  const posix::DriveMap first = posix::DetectDrives(mounts, removable);
  posix::DetectDrives(mounts, removable, &first);
  return 0;
}
