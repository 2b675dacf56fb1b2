// Feeds arbitrary file contents to the file check's in-memory executable test: it must never
// read outside the buffer, and a "yes" must rest on everything it claims to have seen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detect/pe_in_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!nox::IsPeInMemory({data, size})) return 0;
  std::int32_t lfanew = 0;
  std::memcpy(&lfanew, data + 60, sizeof lfanew);
  if (size < 100 || data[0] != 'M' || data[1] != 'Z' || lfanew <= 0 || static_cast<std::size_t>(lfanew) > size - 4 ||
      std::memcmp(data + lfanew, "PE\0\0", 4) != 0) {
    std::abort();
  }
  return 0;
}
