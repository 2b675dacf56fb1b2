// The INI reader over any bytes: decoding never fails, and every answer is a value no longer
// than a profile buffer allows, for the keys the autorun analysis asks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sys/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = nox::sys::DecodeIniText(std::span<const std::uint8_t>(data, size));
  for (const wchar_t* key : {L"Open", L"ShellExecute", L"shell\\open\\command", L"shell\\explore\\command"}) {
    const std::wstring value = nox::sys::FindIniValue(text, L"AutoRun", key);
    if (value.size() > nox::sys::kProfileValueLimit || value.find(L'\0') != std::wstring::npos) std::abort();
  }
  return 0;
}
