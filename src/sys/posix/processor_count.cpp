/*
 * Counts the CPUs in the calling thread's affinity mask.
 */
#include "sys/processor_count.h"

#include <sched.h>

namespace nox::sys {

int UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Also fails, giving 0, when the kernel's mask outgrows cpu_set_t.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  return CPU_COUNT(&allowed);
}

}  // namespace nox::sys
