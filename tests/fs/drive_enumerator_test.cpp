// Drive lists over the test environment's drives: the removable test drive, and whichever
// fixed drive the platform has (the mapped F: on Linux, C: under Wine).
#include "fs/drive_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/test_environment.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

int CountRoot(const DriveList& list, const std::wstring& root) {
  return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const DriveEntry& e) { return e.root == root; }));
}

const DriveEntry* FindRoot(const DriveList& list, const std::wstring& root) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const DriveEntry& e) { return e.root == root; });
  return it == list.end() ? nullptr : &*it;
}

class DriveEnumeratorTest : public testing::Test {
 protected:
  // The first fixed drive the system lists.
  std::wstring FixedRoot() {
    DriveList fixed;
    EXPECT_EQ(drives_.ListByType(sys::DriveType::kFixed, fixed), kOk);
    return fixed.empty() ? std::wstring() : fixed.front().root;
  }

  DriveEnumerator drives_;
};

TEST_F(DriveEnumeratorTest, ListAllAppendsWellFormedRootsInOrder) {
  DriveList list = {{L"keep", sys::DriveType::kCdrom}};
  EXPECT_EQ(drives_.ListAll(list), kOk);
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list.front().root, L"keep");
  for (std::size_t i = 1; i < list.size(); ++i) {
    SCOPED_TRACE(testing::PrintToString(list[i].root));
    EXPECT_TRUE(IsDriveRoot(list[i].root));
    EXPECT_TRUE(list[i].root[0] >= L'A' && list[i].root[0] <= L'Z');
    const sys::DriveType type = list[i].type;
    EXPECT_TRUE(type == sys::DriveType::kRemovable || type == sys::DriveType::kFixed ||
                type == sys::DriveType::kRamdisk);
    if (i > 1) {
      EXPECT_LT(list[i - 1].root, list[i].root);
    }
  }
  const DriveEntry* removable = FindRoot(list, test::RemovableTestRoot());
  ASSERT_NE(removable, nullptr);
  EXPECT_EQ(removable->type, sys::DriveType::kRemovable);
}

TEST_F(DriveEnumeratorTest, ListByTypeKeepsOnlyThatType) {
  DriveList list;
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kRemovable, list), kOk);
  EXPECT_EQ(CountRoot(list, test::RemovableTestRoot()), 1);
  EXPECT_TRUE(
      std::all_of(list.begin(), list.end(), [](const DriveEntry& e) { return e.type == sys::DriveType::kRemovable; }));
}

TEST_F(DriveEnumeratorTest, TypeNeverListedGivesInvalidDrive) {
  DriveList empty;
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kCdrom, empty), kNoDriveOfType);
  EXPECT_TRUE(empty.empty());
  // Entries the caller already held count as a result.
  DriveList held = {{L"E:\\", sys::DriveType::kRemovable}};
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kCdrom, held), kOk);
  EXPECT_EQ(held.size(), 1u);
}

TEST_F(DriveEnumeratorTest, ArrivedFixedDriveIsListedAsRemovableOnce) {
  const std::wstring fixed = FixedRoot();
  ASSERT_FALSE(fixed.empty());
  std::wstring lower = fixed;
  lower[0] = static_cast<wchar_t>(lower[0] - L'A' + L'a');
  ASSERT_EQ(drives_.AddArrivedDrive(fixed.c_str()), kOk);
  ASSERT_EQ(drives_.AddArrivedDrive(lower.c_str()), kOk);

  DriveList removable;
  EXPECT_EQ(drives_.ListByType(sys::DriveType::kRemovable, removable), kOk);
  EXPECT_EQ(CountRoot(removable, fixed), 1);
  DriveList still_fixed;
  static_cast<void>(drives_.ListByType(sys::DriveType::kFixed, still_fixed));
  EXPECT_EQ(CountRoot(still_fixed, fixed), 0);

  // The drive is still there, so pruning keeps it among the arrived drives.
  EXPECT_EQ(drives_.PruneArrivedDrives(), kOk);
  DriveList after_prune;
  static_cast<void>(drives_.ListAll(after_prune));
  const DriveEntry* entry = FindRoot(after_prune, fixed);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->type, sys::DriveType::kRemovable);
}

TEST_F(DriveEnumeratorTest, AddArrivedDriveRejectsOnlyANullRoot) {
  EXPECT_EQ(drives_.AddArrivedDrive(nullptr), kFail);
  EXPECT_EQ(drives_.AddArrivedDrive(L"W:\\"), kOk);
  EXPECT_EQ(drives_.AddArrivedDrive(L""), kOk);
}

}  // namespace
}  // namespace nox
