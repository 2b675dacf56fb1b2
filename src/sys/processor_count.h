// How many processors this process may run on: the ones its affinity allows, which a container,
// a `taskset` or a job object may hold below what the machine has.
#pragma once

namespace nox::sys {

// 0 when it cannot be told.
int UsableProcessorCount();

}  // namespace nox::sys
