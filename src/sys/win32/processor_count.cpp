#include "sys/processor_count.h"

#include <windows.h>

#include <bitset>

namespace nox::sys {

int UsableProcessorCount() {
  // The process's mask covers its own processor group, which is all a process of this build
  // runs on.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 0;
  return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}

}  // namespace nox::sys
