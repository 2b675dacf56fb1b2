#include "app/unit_mask_roots.h"

#include <gtest/gtest.h>

namespace nox::app {
namespace {

TEST(UnitMaskRoots, UnitMaskRootsSkipFloppyLetters) {
  EXPECT_TRUE(RootsOfUnitMask(0x3).empty());
  EXPECT_EQ(RootsOfUnitMask(1u << 5), std::vector<std::wstring>{L"F:\\"});
  EXPECT_EQ(RootsOfUnitMask((1u << 2) | (1u << 25) | (1u << 26) | 0x1),
            (std::vector<std::wstring>{L"C:\\", L"Z:\\"}));
}

}  // namespace
}  // namespace nox::app
