// The running system's version, as GetVersionExW reports it.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox::sys {

struct OsVersion {
  std::uint32_t platform_id = 0;  // 2 = VER_PLATFORM_WIN32_NT
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// Fails where there is no Windows version to report (Linux: kNotSupported) or the query fails.
Status ReadOsVersion(OsVersion* version);

}  // namespace nox::sys
