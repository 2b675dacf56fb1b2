// The page's write-protection box: switches the machine-wide write protection of removable
// drives and tells the user that it takes effect once the drive is plugged in again.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox::app {

// 1 protected, 0 normal; any other value changes nothing, shows nothing and gives kFail.
// Switching protection on also makes the install copy once that is built; the notice shows
// whether or not the registry took the value, switching off shows it only when it did.
Status SetUsbReadOnly(std::int32_t value, int os_class);

}  // namespace nox::app
