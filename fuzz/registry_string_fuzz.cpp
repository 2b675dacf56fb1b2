// REG_SZ data is written by whoever wrote the registry: decoding takes any bytes, and encoding
// the text again gives back the data's whole units up to the first zero unit, plus a terminator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sys/registry_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = nox::sys::DecodeRegistryString(std::vector<std::uint8_t>(data, data + size));

  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i + 1 < size && (data[i] != 0 || data[i + 1] != 0); i += 2) {
    expected.push_back(data[i]);
    expected.push_back(data[i + 1]);
  }
  expected.push_back(0);
  expected.push_back(0);
  if (nox::sys::EncodeRegistryString(text) != expected) std::abort();
  return 0;
}
