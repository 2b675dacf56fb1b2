// Time: the millisecond tick count, the local calendar time and the present as a file time.
#pragma once

#include <cstdint>

#include "sys/status.h"

namespace nox::sys {

// Milliseconds since the system started, wrapping at 2^32 (GetTickCount).
std::uint32_t TickCount();

struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// A failure status, `now` untouched, when the local time cannot be had.
Status ReadLocalTime(LocalTime* now);

// The present time as Windows counts file times: 100-nanosecond units since 1601-01-01 UTC.
std::uint64_t SystemFileTime();

void SleepMilliseconds(std::uint32_t ms);

}  // namespace nox::sys
