// The signature resources come from the executable, which a damaged or tampered copy may
// change: any bytes as the CRC set and as the known-path list parse without harm. The CRC set
// comes out sorted without duplicates and holds no 0; a descrambled payload has the decoded
// length less the key and check words; path values keep within their length limits and hold
// no line end or NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "detect/signature_resources.h"

namespace {

void CheckPathValues(std::span<const std::uint8_t> payload) {
  for (const std::string& value : nox::ParseKnownPathValues(payload)) {
    if (value.size() > nox::kKnownPathMaxLength) std::abort();
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);

  std::vector<std::uint32_t> set;
  // Whatever the status, the set must hold only what the checks below allow.
  static_cast<void>(nox::LoadSignatures(input, &set));
  if (set.size() > (size + 7) / 8) std::abort();
  if (std::adjacent_find(set.begin(), set.end(), [](auto a, auto b) { return a >= b; }) != set.end()) std::abort();
  if (std::find(set.begin(), set.end(), 0u) != set.end()) std::abort();
  for (std::uint32_t value : set) {
    if (!nox::ContainsCrc(set, value)) std::abort();
  }

  std::vector<std::uint8_t> payload;
  if (nox::DescrambleResource(input, &payload)) {
    if (payload.size() + nox::kScrambledPayloadOffset != (size + 1) / 2) std::abort();
    CheckPathValues(payload);
  } else if (!payload.empty()) {
    std::abort();
  }
  CheckPathValues(input);
  return 0;
}
