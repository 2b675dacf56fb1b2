// Feeds arbitrary images to the version-resource reader: it must never crash, read out of
// bounds or hang on resource directories that point back at themselves.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sys/pe_version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nox::sys::ParsePeFileVersion(std::span<const std::uint8_t>(data, size));
  return 0;
}
