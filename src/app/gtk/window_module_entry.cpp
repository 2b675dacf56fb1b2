#include "app/gtk/window_module_entry.h"

#include "app/gtk/gtk_window_host.h"

extern "C" nox::app::WindowHost* noxwatch_open_window() { return nox::app::GtkWindowHost::Open().release(); }

extern "C" const char* noxwatch_window_build() { return NOX_PROGRAM_BUILD; }
