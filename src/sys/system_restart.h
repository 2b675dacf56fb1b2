// Restarting the system, so that files waiting for deletion at the next start are deleted.
#pragma once

#include "sys/status.h"

namespace nox::sys {

// Windows: ExitWindowsEx with EWX_REBOOT | EWX_FORCE (the caller enables the shutdown
// privilege first). Linux: asks systemd to reboot ("systemctl reboot").
Status RestartSystem();

}  // namespace nox::sys
