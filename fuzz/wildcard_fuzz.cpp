// FindFirstFile patterns and names come from signature data and from drives: matching takes
// any pair, and a name, read as a pattern, matches itself and its upper-case spelling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "sys/path_rules.h"
#include "wide_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::wstring pattern = nox::fuzz::WideFromBytes(input.ConsumeRandomLengthString());
  const std::wstring name = nox::fuzz::WideFromBytes(input.ConsumeRemainingBytesAsString());
  nox::MatchesWildcard(name, pattern);

  if (!nox::MatchesWildcard(name, name)) std::abort();
  if (!nox::MatchesWildcard(nox::ToUpperCase(name), name)) std::abort();
  return 0;
}
