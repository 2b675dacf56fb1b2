// Directory listing on the removable test drive, for both builds.
#include "sys/dir_list.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/last_error.h"

namespace nox::sys {
namespace {

class DirListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::WriteTestFile(folder_ / L"run.exe", "12345"));
    ASSERT_TRUE(test::WriteTestFile(folder_ / L"b.txt", ""));
    ASSERT_TRUE(test::WriteTestFile(folder_ / L"Hidden.EXE", "1"));
    ASSERT_EQ(SetAttributes(folder_ / L"Hidden.EXE", kAttrHidden | kAttrSystem), kOk);
    ASSERT_EQ(MakeDirectory(folder_ / L"Sub"), kOk);
  }

  // Every entry the pattern gives, by name; fails the test on a repeated name.
  std::map<std::wstring, FindData> List(const std::wstring& pattern) {
    std::map<std::wstring, FindData> found;
    DirectoryListing listing;
    EXPECT_EQ(listing.Open(pattern), kOk);
    FindData entry;
    while (listing.Next(&entry)) EXPECT_TRUE(found.emplace(entry.name, entry).second);
    EXPECT_EQ(LastError(), win32_error::kNoMoreFiles);
    EXPECT_EQ(listing.EndStatus(), kOk);
    return found;
  }

  test::TempFolder folder_{test::RemovableTestRoot()};
};

TEST_F(DirListTest, FindsEveryEntryWithItsFacts) {
  const auto found = List(folder_ / L"*");
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found.at(L"run.exe").size, 5u);
  EXPECT_EQ(found.at(L"run.exe").attributes & kAttrDirectory, 0u);
  EXPECT_NE(found.at(L"Sub").attributes & kAttrDirectory, 0u);
  EXPECT_EQ(found.at(L"Hidden.EXE").attributes & (kAttrHidden | kAttrSystem), kAttrHidden | kAttrSystem);
  EXPECT_EQ(found.count(L"b.txt"), 1u);
}

TEST_F(DirListTest, HonoursThePattern) {
  const auto exes = List(folder_ / L"*.exe");
  EXPECT_EQ(exes.size(), 2u);
  EXPECT_EQ(exes.count(L"run.exe"), 1u);
  EXPECT_EQ(exes.count(L"Hidden.EXE"), 1u);
  EXPECT_EQ(List(folder_ / L"?.txt").size(), 1u);
  EXPECT_EQ(List(folder_ / L"sub").count(L"Sub"), 1u);
}

TEST_F(DirListTest, FailuresSayWhatIsMissing) {
  DirectoryListing listing;
  EXPECT_EQ(listing.Open(folder_ / L"*.zzz"), StatusFromWin32(win32_error::kFileNotFound));
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
  EXPECT_EQ(listing.Open(folder_ / L"absent\\*"), StatusFromWin32(win32_error::kPathNotFound));
  EXPECT_EQ(LastError(), win32_error::kPathNotFound);
}

}  // namespace
}  // namespace nox::sys
