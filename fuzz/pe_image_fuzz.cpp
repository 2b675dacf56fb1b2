// Feeds arbitrary file contents to the executable-header test: whatever e_lfanew says, it must
// never read outside the buffer, and a "yes" must rest on the signature it claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detect/pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!nox::IsPeImageBuffer({data, size})) return 0;
  std::uint32_t offset = 0;
  std::memcpy(&offset, data + 60, sizeof offset);
  if (data[0] != 'M' || data[1] != 'Z' || std::memcmp(data + offset, "PE\0\0", 4) != 0) std::abort();
  return 0;
}
