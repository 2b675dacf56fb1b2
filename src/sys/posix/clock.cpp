// Time on Linux: the tick count from the monotonic clock, the calendar from localtime_r, the
// present from the real-time clock.
#include "sys/clock.h"

#include <time.h>

#include <cerrno>

#include "sys/posix/errno_map.h"
#include "sys/posix/file_time.h"

namespace nox::sys {

std::uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);  // wraps like GetTickCount
}

Status ReadLocalTime(LocalTime* now) {
  const time_t t = time(nullptr);
  tm parts{};
  if (t == static_cast<time_t>(-1) || !localtime_r(&t, &parts)) return posix::FailFromErrno();
  now->year = parts.tm_year + 1900;
  now->month = parts.tm_mon + 1;
  now->day = parts.tm_mday;
  now->hour = parts.tm_hour;
  now->minute = parts.tm_min;
  now->second = parts.tm_sec > 59 ? 59 : parts.tm_sec;  // a leap second reads as :59, as Windows has none
  return kOk;
}

std::uint64_t SystemFileTime() {
  timespec ts{};
  std::uint64_t filetime = 0;
  clock_gettime(CLOCK_REALTIME, &ts);
  return posix::FileTimeOf(ts, &filetime) ? filetime : 0;
}

void SleepMilliseconds(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short; sleep the rest.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace nox::sys
