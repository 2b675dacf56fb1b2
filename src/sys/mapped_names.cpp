#include "sys/mapped_names.h"

namespace nox {

std::wstring ReadablePath(std::wstring_view path) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring out;
  out.reserve(path.size());
  for (const wchar_t c : path) {
    if (!IsMappedNameChar(static_cast<std::uint32_t>(c))) {
      out += c;
      continue;
    }
    const auto original = static_cast<wchar_t>(static_cast<std::uint32_t>(c) - kMappedNameBase);
    if (original >= 0x20 && original != L'\\') {
      out += original;
    } else {
      out += L"\\x";
      out += kHex[original >> 4];
      out += kHex[original & 0xF];
    }
  }
  return out;
}

}  // namespace nox
