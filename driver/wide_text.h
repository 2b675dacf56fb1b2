// The few operations on zero-terminated UTF-16 text that the boot-time deletion logic needs,
// without the standard library (the kernel driver has none).
#pragma once

#include <cstddef>

namespace nox::driver {

inline std::size_t TextLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

inline char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Object-manager names compare without regard to case; the prefixes compared here are ASCII.
inline bool StartsWithNoCase(const char16_t* text, const char16_t* prefix) {
  for (std::size_t i = 0; prefix[i] != 0; ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

inline bool EqualsNoCase(const char16_t* a, std::size_t a_length, const char16_t* b) {
  if (TextLength(b) != a_length) return false;
  for (std::size_t i = 0; i < a_length; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace nox::driver
