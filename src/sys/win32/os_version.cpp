// GetVersionExW with the extended structure first, then the plain one.
#include "sys/os_version.h"

#include <windows.h>

#include "sys/win32/win32_status.h"

namespace nox::sys {

Status ReadOsVersion(OsVersion* version) {
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  const OSVERSIONINFOW* info = nullptr;
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
    info = reinterpret_cast<const OSVERSIONINFOW*>(&extended);
  } else if (GetVersionExW(&plain)) {
    info = &plain;
  } else {
    return win32::LastErrorStatus();
  }
  version->platform_id = info->dwPlatformId;
  version->major = info->dwMajorVersion;
  version->minor = info->dwMinorVersion;
  return kOk;
}

}  // namespace nox::sys
