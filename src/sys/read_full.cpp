// The read-until-full loop that every whole read of a file or a volume goes through.
#include "sys/files.h"

namespace nox::sys {

Status ReadFull(File& file, std::span<std::uint8_t> buffer, std::size_t* filled) {
  *filled = 0;
  while (*filled < buffer.size()) {
    std::size_t read = 0;
    const Status status = file.Read(buffer.data() + *filled, buffer.size() - *filled, &read);
    if (Failed(status)) return status;
    if (read == 0) break;
    *filled += read;
  }
  return kOk;
}

}  // namespace nox::sys
