// One run of the boot-time deletion over the platform layer: the list read, each file deleted,
// the files that failed tried once more, and the list's values deleted whatever the outcome;
// then the pending-deletion list of the same start.
#pragma once

namespace nox::driver {

void RunBootTimeDeletion();

}  // namespace nox::driver
