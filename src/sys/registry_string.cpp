// REG_SZ data as Windows stores it, shared by both platforms: UTF-16LE code units with a
// terminating zero (where wchar_t holds whole code points, characters beyond the BMP travel as
// surrogate pairs).
#include "sys/registry_string.h"

#include <cstddef>
#include <cstdint>

namespace nox::sys {
namespace {

constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

void AppendUnit(std::vector<std::uint8_t>* out, std::uint32_t unit) {
  out->push_back(static_cast<std::uint8_t>(unit & 0xFF));
  out->push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> EncodeRegistryString(const std::wstring& text) {
  std::vector<std::uint8_t> out;
  out.reserve((text.size() + 1) * 2);
  for (wchar_t c : text) {
    const auto cp = static_cast<std::uint32_t>(c);
    if (!kWideIsUtf16 && cp > 0xFFFF && cp <= 0x10FFFF) {
      const std::uint32_t v = cp - 0x10000;
      AppendUnit(&out, 0xD800 + (v >> 10));
      AppendUnit(&out, 0xDC00 + (v & 0x3FF));
    } else if (cp > 0xFFFF) {
      AppendUnit(&out, 0xFFFD);  // not a Unicode character; cannot be stored
    } else {
      AppendUnit(&out, cp);
    }
  }
  AppendUnit(&out, 0);
  return out;
}

std::wstring DecodeRegistryString(const std::vector<std::uint8_t>& data) {
  std::wstring text;
  const std::size_t units = data.size() / 2;
  text.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = data[2 * i] | (static_cast<std::uint32_t>(data[2 * i + 1]) << 8);
    if (unit == 0) break;
    if (!kWideIsUtf16 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const std::uint32_t next = data[2 * i + 2] | (static_cast<std::uint32_t>(data[2 * i + 3]) << 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
        ++i;
        continue;
      }
    }
    // A lone surrogate is kept as it stands, as Windows keeps it.
    text.push_back(static_cast<wchar_t>(unit));
  }
  return text;
}

}  // namespace nox::sys
