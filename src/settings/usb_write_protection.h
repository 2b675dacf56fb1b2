// Substitute for the machine-wide write protection of removable drives, until the settings
// change replaces it: drives are never write-protected and switching changes nothing.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox {

inline bool IsUsbReadOnly() { return false; }
inline Status ApplyUsbReadOnly(std::uint32_t) { return kOk; }

}  // namespace nox
