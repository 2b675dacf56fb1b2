// Known-bad path texts come from signature data: any text, with any buffer size, expands or
// is refused without harm; a split gives back the text it came from, and an expansion always
// fits the buffer it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fs/path_macros.h"
#include "wide_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The registry macros read a store kept in memory, so that no store on this system is made.
  setenv("NOXWATCH_REGISTRY", ":memory:", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t capacity = input.ConsumeIntegralInRange<std::size_t>(0, 600);
  const std::wstring text = nox::fuzz::WideFromBytes(input.ConsumeRemainingBytesAsString());

  nox::MacroSplit split;
  if (nox::SplitPathMacro(text, &split)) {
    const std::wstring joined =
        std::wstring(split.prefix) + L"%" + std::wstring(split.name) + L"%" + std::wstring(split.suffix);
    if (joined != text || split.name.empty()) std::abort();
  }

  std::wstring expanded = L"stale";
  const nox::Status status = nox::ExpandPathMacros(text, &expanded, capacity);
  if (status == nox::kOk && expanded.size() >= capacity) std::abort();
  if (status == nox::kMacroNotExpanded && !expanded.empty()) std::abort();
  return 0;
}
