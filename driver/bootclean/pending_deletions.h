// The system's own pending-deletion list (PendingFileRenameOperations), which Windows processes
// at its start and which on Linux only lives in the registry store: the Linux boot-time cleaner
// deletes its files through the same checks and sequence as the boot-time list, then clears it.
#pragma once

#include "driver/boot_cleaner.h"

namespace nox::driver {

// Deletes the source of every pair whose target is empty (a rename, which the program never
// asks for, is dropped), then deletes the value whatever became of the files.
void ProcessPendingDeletions(BootCleaner& cleaner);

}  // namespace nox::driver
