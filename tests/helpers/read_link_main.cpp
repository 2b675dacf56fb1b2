// Reads one shell link and prints what the reader gives as one JSON object in UTF-8, for the
// cross-check against another reader (tests/e2e/shell_link_e2e.py). Code-page strings are read
// under the locale's code page. Exits with 1 when the file is not a link, 2 when it cannot be
// read.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "detect/shell_link.h"
#include "sys/codepage.h"

namespace {

std::string JsonString(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : nox::sys::WideToUtf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  nox::sys::UseUserCodePage();
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 2;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nox::ShellLink link;
  if (nox::Failed(nox::ReadShellLink(bytes, &link))) return 1;
  const std::pair<const char*, std::wstring> fields[] = {
      {"target", link.Target()},
      {"local_path", link.local_path},
      {"network_path", link.network_path},
      {"environment_target", link.environment_target},
      {"id_list_path", link.id_list_path},
      {"name", link.name},
      {"relative_path", link.relative_path},
      {"working_folder", link.working_folder},
      {"arguments", link.arguments},
      {"icon_location", link.icon_location},
      {"environment_icon", link.environment_icon},
  };
  std::string json = "{";
  for (const auto& [name, value] : fields) {
    json += (json.size() > 1 ? ", \"" : "\"") + std::string(name) + "\": " + JsonString(value);
  }
  std::printf("%s}\n", json.c_str());
  return 0;
}
