// The calling thread's last platform error, in Win32 numbering on both platforms
// (GetLastError on Windows; errno mapped by the posix layer).
#pragma once

#include <cstdint>

namespace nox::sys {

std::uint32_t LastError();
void SetLastError(std::uint32_t error);

}  // namespace nox::sys
