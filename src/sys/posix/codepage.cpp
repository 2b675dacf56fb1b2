// The "ANSI code page" on Linux: the codeset of the current LC_CTYPE locale, converted with
// iconv; UTF-8 by our own code, since stored formats must not depend on the locale.
#include "sys/codepage.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nox::sys {
namespace {

static_assert(sizeof(wchar_t) == 4, "the posix layer expects wchar_t to hold whole code points");

constexpr char32_t kReplacement = 0xFFFD;

// One iconv conversion descriptor, closed when it leaves scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

const char* LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return (codeset && *codeset) ? codeset : "ANSI_X3.4-1968";
}

// Runs `cd` over the whole input, calling `on_bad(&in, &in_left)` at every sequence it cannot
// convert (the callback skips it and writes its replacement).
template <typename OnBad>
void ConvertAll(iconv_t cd, const char* in, std::size_t in_left, std::string* out, OnBad on_bad) {
  char buffer[1024];
  char* in_ptr = const_cast<char*>(in);
  while (in_left > 0) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof(buffer);
    const std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out->append(buffer, out_ptr - buffer);
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ, EINVAL (a sequence cut short at the end) and anything else: replace and go on.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    on_bad(&in_ptr, &in_left, out);
  }
  char* out_ptr = buffer;
  std::size_t out_left = sizeof(buffer);
  iconv(cd, nullptr, nullptr, &out_ptr, &out_left);  // flush any shift state
  out->append(buffer, out_ptr - buffer);
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void UseUserCodePage() { std::setlocale(LC_CTYPE, ""); }

std::string WideToAnsi(std::wstring_view text, bool* lossy) {
  if (lossy) *lossy = false;
  std::string out;
  if (text.empty()) return out;
  Converter conv(LocaleCodeset(), "WCHAR_T");
  if (!conv.ok()) {
    // An unknown codeset still leaves ASCII as it is.
    for (wchar_t c : text) {
      const bool ascii = static_cast<std::uint32_t>(c) < 0x80;
      out.push_back(ascii ? static_cast<char>(c) : '?');
      if (!ascii && lossy) *lossy = true;
    }
    return out;
  }
  ConvertAll(conv.get(), reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t), &out,
             [lossy](char** in, std::size_t* left, std::string* o) {
               const std::size_t skip = *left < sizeof(wchar_t) ? *left : sizeof(wchar_t);
               *in += skip;
               *left -= skip;
               o->push_back('?');
               if (lossy) *lossy = true;
             });
  return out;
}

std::wstring AnsiToWide(std::string_view text) {
  std::wstring wide;
  if (text.empty()) return wide;
  Converter conv("WCHAR_T", LocaleCodeset());
  if (!conv.ok()) {
    for (char c : text) {
      const auto b = static_cast<unsigned char>(c);
      wide.push_back(b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(kReplacement));
    }
    return wide;
  }
  std::string bytes;
  ConvertAll(conv.get(), text.data(), text.size(), &bytes, [](char** in, std::size_t* left, std::string* o) {
    ++*in;
    --*left;
    const wchar_t r = static_cast<wchar_t>(kReplacement);
    o->append(reinterpret_cast<const char*>(&r), sizeof(r));
  });
  wide.resize(bytes.size() / sizeof(wchar_t));
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) {
      // A pair that came from UTF-16 text is one character.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF) {
      c = kReplacement;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    int length;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(static_cast<wchar_t>(kReplacement));
      ++i;
      continue;
    }
    // The longest valid prefix of a bad sequence becomes one replacement character.
    std::size_t k = i + 1;
    int taken = 1;
    while (taken < length && k < n) {
      const unsigned char c = byte(k);
      const unsigned char min = taken == 1 ? lo : 0x80;
      const unsigned char max = taken == 1 ? hi : 0xBF;
      if (c < min || c > max) break;
      cp = (cp << 6) | (c & 0x3F);
      ++k;
      ++taken;
    }
    out.push_back(static_cast<wchar_t>(taken == length ? cp : kReplacement));
    i = k;
  }
  return out;
}

}  // namespace nox::sys
