// The machine-wide write protection of removable drives as one switch, with the Windows
// version rule in one place: on Windows 6.x (`os_class` 2) the policy "Deny_Write" decides
// when it is 1 and "WriteProtect" is the fallback; elsewhere only "WriteProtect" counts.
// Writes on Windows 6.x set both.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox {

// True exactly when the value read is 1.
bool IsUsbReadOnly(int os_class);
// Sets the switch to `value` (1 protected, 0 normal); the status of the deciding write.
Status ApplyUsbReadOnly(std::uint32_t value, int os_class);

}  // namespace nox
