// Times of the Linux clock and of stat, counted as Windows counts file times.
#pragma once

#include <time.h>

#include <cstdint>

namespace nox::sys::posix {

// 100-nanosecond units since 1601-01-01 UTC; false for a time before 1601, which Windows
// cannot count.
inline bool FileTimeOf(const timespec& time, std::uint64_t* filetime) {
  // Seconds from 1601 to 1970.
  constexpr std::int64_t kEpochOffset = 11644473600;
  if (time.tv_sec < -kEpochOffset) return false;
  *filetime = static_cast<std::uint64_t>(time.tv_sec + kEpochOffset) * 10000000u +
              static_cast<std::uint64_t>(time.tv_nsec) / 100u;
  return true;
}

}  // namespace nox::sys::posix
