#include "app/page_notices.h"

#include <gtest/gtest.h>

namespace nox::app {
namespace {

TEST(PageNotices, CounterTexts) {
  const ScanCounters c = {120, 5, 0, 3, 1, 2, 4, 0, 0};
  EXPECT_EQ(FormatScanResult(c), L"120|3|2|4|1|3");
  EXPECT_EQ(FormatScanInfo(c), L"120|5|4|1");
}

TEST(PageNotices, UnitMaskRootsSkipFloppyLetters) {
  EXPECT_TRUE(RootsOfUnitMask(0x3).empty());
  EXPECT_EQ(RootsOfUnitMask(1u << 5), std::vector<std::wstring>{L"F:\\"});
  EXPECT_EQ(RootsOfUnitMask((1u << 2) | (1u << 25) | (1u << 26) | 0x1),
            (std::vector<std::wstring>{L"C:\\", L"Z:\\"}));
}

}  // namespace
}  // namespace nox::app
