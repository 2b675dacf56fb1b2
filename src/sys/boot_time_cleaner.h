// What deletes the listed files early at the next start, besides the system's own pending
// list. On Windows that is the boot driver itself, installed as a service with its file, so
// nothing more is needed. On Linux it is noxwatch-bootclean beside the program, run once at
// boot by a systemd unit; where the program may not install that unit, the program's own next
// start processes the list instead.
#pragma once

#include "sys/status.h"

namespace nox::sys {

// Records the drives in force for the list, then installs and enables the unit (Linux) for the
// registry store, drive map and Windows folder in force. Fails without the right to write the
// system's unit folder.
Status InstallBootTimeCleaner();

// Whether the system runs the boot-time cleaner at its start.
bool BootTimeCleanerInstalled();

// Whether the program's own start processes the list: only where nothing does at boot, and
// (on Linux) only over the drives the list was written over, as InstallBootTimeCleaner
// recorded them, so that a letter that now names another volume never carries a deletion there.
bool ProcessBootListAtProgramStart();

}  // namespace nox::sys
