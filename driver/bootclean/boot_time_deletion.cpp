// The boot-time deletion on Linux, where no image loads are seen: the retry follows the pass.
#include "driver/bootclean/boot_time_deletion.h"

#include "driver/boot_cleaner.h"
#include "driver/bootclean/system_boot_services.h"

namespace nox::driver {

void RunBootTimeDeletion() {
  SystemBootServices services;
  BootCleaner cleaner(services);
  cleaner.LoadList();
  cleaner.RunPass();
  cleaner.RetryFailedOnce();
}

}  // namespace nox::driver
