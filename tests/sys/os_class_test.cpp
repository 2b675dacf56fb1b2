#include "sys/os_class.h"

#include <gtest/gtest.h>

namespace nox::sys {
namespace {

TEST(OsClass, VersionTable) {
  struct Case {
    sys::OsVersion version;
    int expected;
  };
  const Case cases[] = {
      {{2, 5, 1}, kOsWindowsXp}, {{2, 5, 0}, kOsOther},   {{2, 5, 2}, kOsOther},  {{2, 6, 0}, kOsWindows6},
      {{2, 6, 1}, kOsWindows6},  {{2, 10, 0}, kOsOther},  {{1, 5, 1}, kOsOther},  {{2, 4, 0}, kOsOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsClassOf(c.version), c.expected) << c.version.major << "." << c.version.minor;
  }
}

}  // namespace
}  // namespace nox::sys
