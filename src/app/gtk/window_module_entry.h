// The entry points of the window module: the GTK window built as a module of its own, which the
// program loads only when it is about to show its window, so that a start without a window never
// loads GTK and WebKitGTK. The module holds the window code alone; the engine and the rest of
// the program, with their globals, are the executable's, which exports them to it.
#pragma once

namespace nox::app {

class WindowHost;

// The names the program looks the entries up by.
inline constexpr char kOpenWindowEntry[] = "noxwatch_open_window";
inline constexpr char kWindowBuildEntry[] = "noxwatch_window_build";

}  // namespace nox::app

extern "C" {
// The window, owned by the caller; null when GTK finds no display to open it on.
nox::app::WindowHost* noxwatch_open_window();
// The build text the module was built with: the program refuses a module of another build,
// whose idea of the program's classes may differ from its own.
const char* noxwatch_window_build();
}
