#include "text/catalogue_file.h"

#include <optional>
#include <string>

#include "sys/codepage.h"

namespace nox::text {
namespace {

// One quoted string at the start of `line`, which is left past its closing quote.
std::optional<std::string> TakeString(std::string_view& line) {
  if (line.empty() || line.front() != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      line.remove_prefix(i + 1);
      return text;
    }
    if (c != '\\') {
      text.push_back(c);
      continue;
    }
    if (++i == line.size()) return std::nullopt;
    switch (line[i]) {
      case '"': text.push_back('"'); break;
      case '\\': text.push_back('\\'); break;
      case 'n': text.push_back('\n'); break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

void SkipSpaces(std::string_view& line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
}

}  // namespace

Catalogue ReadCatalogueFile(std::string_view file) {
  Catalogue catalogue;
  while (!file.empty()) {
    const std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::optional<std::string> key = TakeString(line);
    if (!key) continue;
    SkipSpaces(line);
    if (line.empty() || line.front() != ':') continue;
    line.remove_prefix(1);
    SkipSpaces(line);
    const std::optional<std::string> value = TakeString(line);
    if (!value || !(line.empty() || line == ",")) continue;
    catalogue.emplace(*key, sys::Utf8ToWide(*value));
  }
  return catalogue;
}

}  // namespace nox::text
