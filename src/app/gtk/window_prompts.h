// The program's questions and notices as GTK message dialogs while the window is up, asked
// from any thread: the dialog itself always runs on the UI thread, and a worker waits for it.
#pragma once

#include <gtk/gtk.h>

namespace nox::app {

// From now on prompts show as dialogs over `window`; null hands them back to the terminal and
// the scripted answers.
void ShowPromptsOver(GtkWindow* window);

}  // namespace nox::app
