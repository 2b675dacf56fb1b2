// The pending-deletion list in the registry store: pairs appended in the form Windows keeps,
// the pairs already there kept, and a damaged value never in the way of the new pair.
#include "sys/pending_delete.h"

#include <gtest/gtest.h>

#include <vector>

#include "sys/fault.h"
#include "sys/registry.h"

namespace nox::sys {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Utf16(const std::u16string& text) {
  Bytes bytes;
  for (const char16_t c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
  return bytes;
}

class PendingDeleteTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, kSessionManagerKey, &key_), kOk); }
  void TearDown() override { static_cast<void>(key_.DeleteValue(kPendingRenameValue)); }

  Bytes Stored() const {
    RegistryValue value;
    EXPECT_EQ(key_.QueryValue(kPendingRenameValue, &value), kOk);
    EXPECT_EQ(value.type, kRegMultiSz);
    return value.data;
  }

  RegistryKey key_;
};

TEST_F(PendingDeleteTest, AppendsPairsAfterThoseAlreadyListed) {
  static_cast<void>(key_.DeleteValue(kPendingRenameValue));
  ASSERT_EQ(ScheduleDeleteAtRestart(L"E:\\a.exe"), kOk);
  EXPECT_EQ(Stored(), Utf16(std::u16string(u"\\??\\E:\\a.exe\0\0\0", 15)));
  ASSERT_EQ(ScheduleDeleteAtRestart(L"E:\\b.exe"), kOk);
  EXPECT_EQ(Stored(), Utf16(std::u16string(u"\\??\\E:\\a.exe\0\0\\??\\E:\\b.exe\0\0\0", 29)));
}

TEST_F(PendingDeleteTest, DamagedValuesKeepTheirWholePairsOnly) {
  const Bytes rename_pair = Utf16(std::u16string(u"\\??\\E:\\old\0!\\??\\E:\\new\0", 23));
  Bytes odd = rename_pair;
  odd.push_back(0x41);
  Bytes unterminated = rename_pair;
  const Bytes half = Utf16(u"\\??\\E:\\half");
  unterminated.insert(unterminated.end(), half.begin(), half.end());
  const struct {
    const char* what;
    std::uint32_t type;
    Bytes data;
    Bytes kept;
  } cases[] = {
      {"wrong type", kRegBinary, rename_pair, {}},
      {"odd length", kRegMultiSz, odd, rename_pair},
      {"pair cut short", kRegMultiSz, unterminated, rename_pair},
      {"only the end mark", kRegMultiSz, {0, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(key_.SetValue(kPendingRenameValue, c.type, c.data), kOk);
    ASSERT_EQ(ScheduleDeleteAtRestart(L"E:\\x"), kOk);
    Bytes expected = c.kept;
    const Bytes added = Utf16(std::u16string(u"\\??\\E:\\x\0\0\0", 11));
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(Stored(), expected);
  }
}

TEST_F(PendingDeleteTest, UnreadableListIsNeitherReplacedNorReportedAsScheduled) {
  static_cast<void>(key_.DeleteValue(kPendingRenameValue));
  ASSERT_EQ(ScheduleDeleteAtRestart(L"E:\\a.exe"), kOk);
  const Bytes before = Stored();
  {
    ScopedFault unreadable(FaultOp::kRegistryRead, 1, false, win32_error::kAccessDenied);
    EXPECT_TRUE(Failed(ScheduleDeleteAtRestart(L"E:\\b.exe")));
  }
  EXPECT_EQ(Stored(), before);
}

}  // namespace
}  // namespace nox::sys
