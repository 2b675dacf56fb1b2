// Writing the boot-time cleaner's unit: values are quoted as systemd reads them, so that paths
// with blanks, quotes, backslashes or percent signs reach the program unchanged.
#include "sys/posix/boot_clean_unit.h"

namespace nox::sys::posix {
namespace {

bool Quoted(const std::string& value, std::string* out) {
  out->assign("\"");
  for (const char c : value) {
    if (c == '\n' || c == '\r' || c == '\0') return false;
    if (c == '"' || c == '\\') out->push_back('\\');
    if (c == '%') out->push_back('%');
    out->push_back(c);
  }
  out->push_back('"');
  return true;
}

}  // namespace

bool BootCleanUnitText(const std::string& executable, const std::vector<std::pair<std::string, std::string>>& environment,
                       std::string* text) {
  std::string quoted;
  std::string lines;
  for (const auto& [name, value] : environment) {
    if (!Quoted(name + "=" + value, &quoted)) return false;
    lines += "Environment=" + quoted + "\n";
  }
  if (!Quoted(executable, &quoted)) return false;
  *text = "[Unit]\n"
          "Description=noxwatch: delete the files a scan could not delete\n"
          "After=local-fs.target\n"
          "Before=display-manager.service systemd-user-sessions.service\n"
          "\n"
          "[Service]\n"
          "Type=oneshot\n" +
          lines + "ExecStart=" + quoted +
          "\n"
          "\n"
          "[Install]\n"
          "WantedBy=" + kBootCleanWantedBy + "\n";
  return true;
}

}  // namespace nox::sys::posix
