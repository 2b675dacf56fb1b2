// HexToBytes decodes the known-path resource and downloaded update data: any text decodes to
// one byte per two characters without reading past its end, and the lower-case hexadecimal
// spelling of the bytes decodes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "detect/signature_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes = nox::HexToBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (bytes.size() != (size + 1) / 2) std::abort();

  static const char kDigits[] = "0123456789abcdef";
  std::string spelled;
  for (std::uint8_t b : bytes) {
    spelled += kDigits[b >> 4];
    spelled += kDigits[b & 15];
  }
  if (nox::HexToBytes(spelled) != bytes) std::abort();
  return 0;
}
