#include "sys/os_class.h"

namespace nox::sys {

int OsClassOf(const sys::OsVersion& version) {
  constexpr std::uint32_t kWin32Nt = 2;
  if (version.platform_id != kWin32Nt) return kOsOther;
  if (version.major == 5) return version.minor == 1 ? kOsWindowsXp : kOsOther;
  if (version.major == 6) return kOsWindows6;
  return kOsOther;
}

int GetOsClass() {
  sys::OsVersion version;
  return Succeeded(sys::ReadOsVersion(&version)) ? OsClassOf(version) : kOsOther;
}

}  // namespace nox::sys
