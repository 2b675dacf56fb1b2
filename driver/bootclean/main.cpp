// noxwatch-bootclean: deletes the files the program listed for deletion at the next start. Run
// once early at boot by its systemd unit, with the program's registry store and drive map.
#include <cstdio>
#include <string>

#include "driver/bootclean/boot_time_deletion.h"
#include "sys/volumes.h"

int main() {
  const std::string drive_error = nox::sys::DriveConfigurationError();
  if (!drive_error.empty()) {
    // With no usable drive map every listed path would be refused; the list waits.
    std::fprintf(stderr, "noxwatch-bootclean: %s\n", drive_error.c_str());
    return 3;
  }
  nox::driver::RunBootTimeDeletion();
  return 0;
}
