// The terminal that standard error may be: whether it is one, and how wide it is. A line that
// redraws itself belongs on a terminal only, never in a pipe or a file.
#pragma once

namespace nox::sys {

// True when standard error is a terminal that a redrawn line can be shown on. Always false
// on Windows: the program is built for the window subsystem and owns no console.
bool StandardErrorIsTerminal();
// The terminal's width in columns; 80 when it cannot be asked.
int TerminalColumns();

}  // namespace nox::sys
