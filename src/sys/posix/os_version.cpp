// Linux has no Windows version: the program runs as "another system".
#include "sys/os_version.h"

namespace nox::sys {

bool ReadOsVersion(OsVersion*) { return false; }

}  // namespace nox::sys
