// Tick count, local and system time and sleeping, straight from kernel32 (GetTickCount: XP has no
// 64-bit tick count, and the interface wraps at 2^32 like it).
#include "sys/clock.h"

#include <windows.h>

namespace nox::sys {

std::uint32_t TickCount() { return ::GetTickCount(); }

Status ReadLocalTime(LocalTime* now) {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  *now = LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  return kOk;
}

std::uint64_t SystemFileTime() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void SleepMilliseconds(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace nox::sys
