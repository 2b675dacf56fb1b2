// The page's write-protection box: switches the machine-wide write protection of removable
// drives and tells the user that it takes effect once the drive is plugged in again.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox::app {

// 1 protected, 0 normal; any other value changes nothing, shows nothing and gives kFail.
// Where the system keeps a rule of its own (Linux) and refuses to change it (no right to write
// its rules folder), a notice says why and nothing is changed or installed: that status.
// Otherwise switching protection on also makes the install copy of `program` (the running
// program's full path) with its shortcuts, and gives that status: the notice shows when the
// copy was made, whether or not the registry took the value; switching off shows it only when
// it did.
Status SetUsbReadOnly(std::int32_t value, int os_class, const std::wstring& program);

}  // namespace nox::app
