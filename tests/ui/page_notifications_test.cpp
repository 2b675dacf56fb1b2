#include "ui/page_notifications.h"

#include <gtest/gtest.h>

namespace nox::ui {
namespace {

TEST(PageNotifications, CounterTexts) {
  const ScanCounters c = {120, 5, 0, 3, 1, 2, 4, 0, 0};
  EXPECT_EQ(FormatScanResult(c), L"120|3|2|4|1|3");
  EXPECT_EQ(FormatScanInfo(c), L"120|5|4|1");
}

}  // namespace
}  // namespace nox::ui
