// The tick count and the local calendar time.
#include "sys/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace nox::sys {
namespace {

TEST(ClockTest, TickCountCountsMilliseconds) {
  const std::uint32_t before = TickCount();
  SleepMilliseconds(200);
  // Unsigned difference, so that a wrap between the two reads still measures right.
  const std::uint32_t elapsed = TickCount() - before;
  EXPECT_GE(elapsed, 100u);     // milliseconds, with room for a coarse tick and a short sleep
  EXPECT_LT(elapsed, 600000u);  // milliseconds, not microseconds
}

LocalTime FromLibrary(std::time_t t) {
  const std::tm* parts = std::localtime(&t);
  return {parts->tm_year + 1900, parts->tm_mon + 1, parts->tm_mday, parts->tm_hour, parts->tm_min, parts->tm_sec};
}

bool Same(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

TEST(ClockTest, LocalTimeAgreesWithTheLibrary) {
  // The second may turn between the reads; then the result matches one side.
  const std::time_t before = std::time(nullptr);
  LocalTime now;
  ASSERT_EQ(ReadLocalTime(&now), kOk);
  const std::time_t after = std::time(nullptr);
  EXPECT_TRUE(Same(now, FromLibrary(before)) || Same(now, FromLibrary(after)))
      << now.year << "-" << now.month << "-" << now.day << " " << now.hour << ":" << now.minute << ":" << now.second;
}

}  // namespace
}  // namespace nox::sys
