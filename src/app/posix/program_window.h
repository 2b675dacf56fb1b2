// The program's window opener on Linux (see WindowOpener). The program loads the window from
// its window module; a test program that links the window in opens it directly.
#pragma once

#include <memory>

#include "app/window_host.h"

namespace nox::app {

std::unique_ptr<WindowHost> OpenProgramWindow();

}  // namespace nox::app
