// What deletes the listed files early at the next start, besides the system's own pending
// list. On Windows that is the boot driver itself, installed as a service with its file, so
// nothing more is needed. On Linux it is noxwatch-bootclean beside the program, run once at
// boot by a systemd unit; where the program may not install that unit, the program's own next
// start processes the list instead.
#pragma once

#include "sys/status.h"

namespace nox::sys {

// Installs and enables the unit (Linux), for the registry store, drive map and Windows folder
// in force. Fails without the right to write the system's unit folder.
Status InstallBootTimeCleaner();

// Whether the system runs the boot-time cleaner at its start.
bool BootTimeCleanerInstalled();

}  // namespace nox::sys
