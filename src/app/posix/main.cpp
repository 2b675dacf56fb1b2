// The Linux entry point: the argument vector in the locale's encoding, as wide text, the
// user's language, and whether an X11 or Wayland display is there to show the window on.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/posix/program_window.h"
#include "app/program.h"
#include "sys/codepage.h"
#include "sys/user_language.h"
#include "text/catalogue.h"

namespace {

// The build text in a section of its own, where the update can read it from the file.
[[gnu::used, gnu::section(".noxwatch_build")]] const char kBuildSection[] = NOX_PROGRAM_BUILD;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  nox::sys::UseUserCodePage();
  nox::text::UseLanguage(nox::sys::UserLanguage());
  std::vector<std::wstring> arguments;
  arguments.reserve(argc);
  for (int i = 0; i < argc; ++i) arguments.push_back(nox::sys::AnsiToWide(argv[i]));
  return nox::app::RunProgram(arguments, Named("DISPLAY") || Named("WAYLAND_DISPLAY"), nox::app::OpenProgramWindow);
}
