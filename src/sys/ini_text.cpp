// The INI reader of the posix profile functions: decoding first, then one pass over the lines.
#include "sys/ini_text.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "sys/codepage.h"
#include "sys/path_rules.h"
#include "sys/registry_string.h"

namespace nox::sys {
namespace {

bool IsIniSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f'; }

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsIniSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsIniSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::wstring_view StripQuotes(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

}  // namespace

std::wstring DecodeIniText(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, {0xFF, 0xFE})) {
    return DecodeRegistryString(std::vector<std::uint8_t>(bytes.begin() + 2, bytes.end()));
  }
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
  const std::string_view narrow(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::wstring text = Utf8ToWide(narrow);
  // Only valid UTF-8 survives the way there and back unchanged.
  if (WideToUtf8(text) == narrow) return text;
  return AnsiToWide(narrow);
}

std::wstring FindIniValue(std::wstring_view text, std::wstring_view section, std::wstring_view key) {
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(L'\n'), text.size());
    const std::wstring_view line = Trim(text.substr(0, end));
    text.remove_prefix(end < text.size() ? end + 1 : end);
    if (line.empty() || line.front() == L';') continue;
    if (line.front() == L'[') {
      const std::wstring_view name = line.substr(1, line.find(L']') - 1);
      in_section = EqualsNoCase(Trim(name), section);
      continue;
    }
    const std::size_t equals = line.find(L'=');
    if (!in_section || equals == std::wstring_view::npos) continue;
    if (!EqualsNoCase(Trim(line.substr(0, equals)), key)) continue;
    std::wstring_view value = StripQuotes(Trim(line.substr(equals + 1)));
    value = value.substr(0, value.find(L'\0'));
    return std::wstring(value.substr(0, kProfileValueLimit));
  }
  return {};
}

}  // namespace nox::sys
