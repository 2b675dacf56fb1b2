/*
 * Checks that 100-nanosecond counts since 1601 read as UTC text with the fraction dropped:
 * 116444736009999999 lies 0.9999999 s past 1970 began, yet still reads 00:00:00.
 */
#include "app/iso_time.h"

#include <gtest/gtest.h>

namespace nox::app {
namespace {

TEST(IsoTime, FileTimesReadAsUtcWithTheirFractionsCut) {
  const struct {
    std::uint64_t file_time;
    const char* text;
  } cases[] = {
      {0, "1601-01-01T00:00:00Z"},
      {116444736009999999ull, "1970-01-01T00:00:00Z"},
      {133537247999999999ull, "2024-02-29T23:59:59Z"},
      {134435259079999999ull, "2027-01-04T08:45:07Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoTimeOfFileTime(c.file_time), c.text) << c.file_time;
}

}  // namespace
}  // namespace nox::app
