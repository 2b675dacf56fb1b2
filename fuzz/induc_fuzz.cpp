// The Induc test takes the bytes of any file: it must never read outside them, and its answer
// depends only on the searched part and agrees with the three traces found there one by one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "detect/induc_detection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> content(data, size);
  const bool infected = nox::IsInducInfected(content);

  const std::string_view searched(reinterpret_cast<const char*>(data), std::min(size, nox::kInducSearchEnd));
  const auto holds = [&](std::string_view trace) {
    return std::search(searched.begin(), searched.end(), trace.begin(), trace.end()) != searched.end();
  };
  const bool expected = holds("CreateProcess") && holds("\\bin\\dcc32.exe\"") &&
                        (holds("ValueEx(k,'RootDir'") || holds("ValueEx(k,$RootDir$"));
  if (infected != expected) std::abort();
  return 0;
}
