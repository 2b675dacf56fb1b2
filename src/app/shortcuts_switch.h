// The page's shortcut box: makes or removes the install copy and its shortcuts and tells the
// user it is done.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox::app {

// 1 installs, 0 removes, each followed by its notice unless it failed; any other value does
// nothing, shows nothing and gives kFail. `program` is the running program's full path.
Status SetShortcuts(std::int32_t value, const std::wstring& program);

}  // namespace nox::app
