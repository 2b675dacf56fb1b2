#include "sys/posix/desktop_entry.h"

namespace nox::sys::posix {
namespace {

constexpr std::string_view kMainGroup = "[Desktop Entry]";
// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// One argument at the quoting level: '%' doubled everywhere (field codes), and inside quotes a
// backslash before each of " ` $ \.
std::string QuoteArgument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out = quoted ? "\"" : "";
  for (const char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

std::string_view KeyOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view key = line.substr(0, equals);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return key;
}

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

bool IsBlankOrComment(std::string_view line) { return line.empty() || line.front() == '#'; }

}  // namespace

std::string EscapeDesktopString(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DesktopExecValue(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += ' ';
    line += QuoteArgument(argument);
  }
  return EscapeDesktopString(line);
}

std::string DesktopEntryText(std::string_view existing, std::string_view name, std::string_view exec_value) {
  const std::string exec_line = "Exec=" + std::string(exec_value);
  const std::vector<std::string_view> lines = LinesOf(existing);
  std::size_t header = 0;
  while (header < lines.size() && IsBlankOrComment(lines[header])) ++header;
  if (header == lines.size() || lines[header] != kMainGroup) {
    return std::string(kMainGroup) + "\nType=Application\nName=" + EscapeDesktopString(name) + "\n" + exec_line +
           "\nTerminal=false\n";
  }
  std::string out;
  for (std::size_t i = 0; i <= header; ++i) out.append(lines[i]).append("\n");
  out += "Type=Application\n" + exec_line + "\n";
  bool in_main_group = true;
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!line.empty() && line.front() == '[') in_main_group = false;
    if (in_main_group && (KeyOf(line) == "Exec" || KeyOf(line) == "Type")) continue;
    out.append(line).append("\n");
  }
  return out;
}

}  // namespace nox::sys::posix
