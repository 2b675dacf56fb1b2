// Linux has no Windows version: the program runs as "another system".
#include "sys/os_version.h"

namespace nox::sys {

Status ReadOsVersion(OsVersion*) { return StatusFromWin32(win32_error::kNotSupported); }

}  // namespace nox::sys
