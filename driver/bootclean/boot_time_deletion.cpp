// The boot-time deletion on Linux, where no image loads are seen: the retry follows the pass,
// and the system's own pending-deletion list, which nothing else processes there, comes last.
#include "driver/bootclean/boot_time_deletion.h"

#include "driver/boot_cleaner.h"
#include "driver/bootclean/pending_deletions.h"
#include "driver/bootclean/system_boot_services.h"

namespace nox::driver {

void RunBootTimeDeletion() {
  SystemBootServices services;
  BootCleaner cleaner(services);
  cleaner.LoadList();
  cleaner.RunPass();
  cleaner.RetryFailedOnce();
  ProcessPendingDeletions(cleaner);
}

}  // namespace nox::driver
