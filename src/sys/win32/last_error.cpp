// The last error is the thread's own Win32 error.
#include "sys/last_error.h"

#include <windows.h>

namespace nox::sys {

std::uint32_t LastError() { return ::GetLastError(); }

void SetLastError(std::uint32_t error) { ::SetLastError(error); }

}  // namespace nox::sys
