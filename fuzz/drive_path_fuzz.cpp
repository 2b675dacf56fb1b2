// Drive paths come from the command line, the registry, shortcuts and file listings: parsing
// takes any text, and a parsed path spelled canonically parses back to itself (with the \\?\
// prefix again when the original had it, since its components are kept as they stand).
// The verbatim form of a listed path, and the plain form of a verbatim one, keep every name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "sys/path_rules.h"
#include "wide_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::wstring text;
  // Half the inputs start as a drive path, so that the resolution of components is reached.
  if (input.ConsumeBool()) {
    if (input.ConsumeBool()) text = L"\\\\?\\";
    text += static_cast<wchar_t>(L'a' + input.ConsumeIntegralInRange(0, 25));
    text += L":\\";
  }
  text += nox::fuzz::WideFromBytes(input.ConsumeRemainingBytesAsString());
  // The verbatim form and back give the same text; a plain path said to reach its entry exactly
  // names the same components as its verbatim form.
  const bool verbatim = text.starts_with(L"\\\\?\\");
  if (!verbatim && nox::PlainFormOf(nox::ExactVerbatimPath(text)) != text) std::abort();
  nox::DrivePath path;
  if (!nox::ParseDrivePath(text, &path)) return 0;
  // A listed path joins names with single backslashes.
  const bool listed_form = !verbatim && text.find(L'/') == std::wstring::npos &&
                           text.find(L"\\\\") == std::wstring::npos && text.back() != L'\\';
  if (listed_form && nox::PlainPathReaches(text)) {
    nox::DrivePath exact;
    if (!nox::ParseDrivePath(nox::ExactVerbatimPath(text), &exact) || exact.components != path.components) std::abort();
  }

  const std::wstring prefix = verbatim ? L"\\\\?\\" : L"";
  nox::DrivePath again;
  if (!nox::ParseDrivePath(prefix + nox::FormatDrivePath(path), &again)) std::abort();
  if (again.drive != path.drive || again.components != path.components) std::abort();
  return 0;
}
