// The name the window gives the task bar and the window switcher. The frames the program
// draws show no title, so the window keeps its look.
#pragma once

namespace nox::ui {

inline constexpr char kWindowTitle[] = "noxwatch";

}  // namespace nox::ui
