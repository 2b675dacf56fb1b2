// On Windows the boot driver's service is the boot-time cleaner.
#include "sys/boot_time_cleaner.h"

namespace nox::sys {

Status InstallBootTimeCleaner() { return kOk; }

bool BootTimeCleanerInstalled() { return true; }

bool ProcessBootListAtProgramStart() { return false; }

}  // namespace nox::sys
