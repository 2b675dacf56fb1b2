#include "app/terminal_text.h"

#include <cstdint>

namespace nox::app {
namespace {

// Windows' wide text is UTF-16, where a pair of surrogates is one character; in the 32-bit wide
// text of Linux a surrogate is never one.
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;

bool IsHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendEscape(std::wstring* out, wchar_t letter, std::uint32_t value, int digits) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  *out += L'\\';
  *out += letter;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::wstring TerminalText(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint32_t>(text[i]);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      AppendEscape(&out, L'x', c, 2);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      if (kWideIsUtf16 && IsHighSurrogate(c) && i + 1 < text.size() &&
          IsLowSurrogate(static_cast<std::uint32_t>(text[i + 1]))) {
        out += text[i];
        out += text[++i];
      } else {
        AppendEscape(&out, L'u', c, 4);
      }
    } else if (c > 0x10FFFF) {
      AppendEscape(&out, L'U', c, 8);
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace nox::app
