// Making a downloaded program file one the system will start: on Linux it needs the execute
// permission that a new file lacks; Windows starts any program file as it is.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

Status MakeRunnable(const std::wstring& path);

}  // namespace nox::sys
