// The window-subsystem program has no console whose line it could redraw.
#include "sys/terminal.h"

namespace nox::sys {

bool StandardErrorIsTerminal() { return false; }

int TerminalColumns() { return 80; }

}  // namespace nox::sys
