#include "sys/posix/state_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace nox::sys::posix {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

std::string StateFolder() {
  // XDG_STATE_HOME counts only as an absolute path; anything else is ignored, as XDG says.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/noxwatch";
  return HomeFolder() + "/.local/state/noxwatch";
}

}  // namespace nox::sys::posix
