// The window linked into a test program rather than loaded from the window module: the update
// test's program, whose later build would refuse the module beside it.
#include "app/gtk/gtk_window_host.h"
#include "app/posix/program_window.h"

namespace nox::app {

std::unique_ptr<WindowHost> OpenProgramWindow() { return OpenGtkWindow(); }

}  // namespace nox::app
