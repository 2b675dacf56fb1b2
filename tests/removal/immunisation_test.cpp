// Immunisation on the removable test drive: the folder it leaves, the result its callers count
// by (the sweep's and the repair's tests check the counter), the folder chains it creates, and
// the tree listing that removes such folders again.
#include "removal/immunisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fs/verbatim_path.h"
#include "removal/tree_listing.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/status.h"

namespace nox {
namespace {

class ImmunisationTest : public testing::Test {
 protected:
  test::TempFolder folder_{test::RemovableTestRoot()};
  std::wstring autorun_ = folder_ / L"autorun.inf";
};

TEST_F(ImmunisationTest, AbsentPathBecomesHiddenSystemFolderWithMarkers) {
  ASSERT_EQ(ImmunisePath(autorun_), kOk);

  EXPECT_TRUE(IsDirectory(autorun_));
  const std::uint32_t attributes = sys::GetAttributes(autorun_);
  EXPECT_EQ(attributes & (sys::kAttrHidden | sys::kAttrSystem), sys::kAttrHidden | sys::kAttrSystem);
  EXPECT_TRUE(sys::IsDirectoryPath(VerbatimPath(autorun_ + L"\\con")));
  EXPECT_TRUE(sys::IsDirectoryPath(autorun_ + L"\\" + kImmuneMarkerFolder));
}

TEST_F(ImmunisationTest, ExistingFolderIsLeftAndNotCounted) {
  ASSERT_EQ(ImmunisePath(autorun_), kOk);
  EXPECT_EQ(ImmunisePath(autorun_), kFail);
  EXPECT_EQ(ImmunisePath(autorun_ + L"\\"), kFail);

  const std::wstring plain = folder_ / L"plain";
  ASSERT_EQ(sys::MakeDirectory(plain), kOk);
  EXPECT_EQ(ImmunisePath(plain), kFail);
  EXPECT_FALSE(sys::PathExists(VerbatimPath(plain + L"\\con")));
}

TEST_F(ImmunisationTest, FileInTheWayFailsAtTheDeviceFolder) {
  ASSERT_TRUE(test::WriteTestFile(autorun_, "[autorun]\r\nopen=x.exe\r\n"));

  EXPECT_EQ(ImmunisePath(autorun_), kFail);

  EXPECT_EQ(test::ReadTestFile(autorun_), "[autorun]\r\nopen=x.exe\r\n");
  EXPECT_EQ(sys::GetAttributes(autorun_) & (sys::kAttrHidden | sys::kAttrSystem), 0u);
}

TEST_F(ImmunisationTest, FolderChainIsCreatedFromTheTopDown) {
  std::wstring path = folder_ / L"a\\b\\c\\";
  ASSERT_TRUE(Succeeded(CreateFolderChain(&path, false)));
  EXPECT_EQ(path, folder_ / L"a\\b\\c");  // the trailing backslash is gone from the caller's path
  EXPECT_TRUE(sys::IsDirectoryPath(path));
  EXPECT_FALSE(sys::PathExists(VerbatimPath(path + L"\\con")));
  EXPECT_TRUE(Failed(CreateFolderChain(&path, false)));

  // The third folder made fails: only a top-down order has made the first two by then, and a
  // failure along the chain does not change the result.
  std::wstring other = folder_ / L"x\\y\\z";
  {
    sys::ScopedFault fault(sys::FaultOp::kCreateDirectory, 3, false, win32_error::kAccessDenied);
    EXPECT_TRUE(Succeeded(CreateFolderChain(&other, false)));
  }
  EXPECT_TRUE(sys::IsDirectoryPath(folder_ / L"x\\y"));
  EXPECT_FALSE(sys::PathExists(other));
}

TEST(SplitPathComponentsTest, Table) {
  struct Case {
    const wchar_t* path;
    bool expected;
    std::vector<std::wstring> components;
  };
  const Case cases[] = {
      {L"", false, {}},
      {L"autorun.inf", false, {}},
      {L"E:\\autorun.inf", true, {L"E:\\", L"autorun.inf"}},
      {L"C:\\a\\b\\c", true, {L"C:\\", L"a\\", L"b\\", L"c"}},
      {L"C:\\a\\", true, {L"C:\\", L"a\\", L""}},
      {L"\\", true, {L"\\", L""}},
      {L"C:\\a\\\\b", true, {L"C:\\", L"a\\", L"\\", L"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    std::vector<std::wstring> components{L"stale"};
    EXPECT_EQ(SplitPathComponents(c.path, &components), c.expected);
    EXPECT_EQ(components, c.components);
  }
}

class ListTreeTest : public ImmunisationTest {
 protected:
  // Lists `root`; the folder list's first entry is checked and dropped, the rest sorted.
  void List(const std::wstring& root) {
    files_.clear();
    folders_.clear();
    ASSERT_EQ(ListTree(root, &files_, &folders_), kOk);
    ASSERT_FALSE(folders_.empty());
    EXPECT_EQ(folders_.front(), root);
    folders_.erase(folders_.begin());
    std::sort(files_.begin(), files_.end());
    std::sort(folders_.begin(), folders_.end());
  }

  std::vector<std::wstring> files_;
  std::vector<std::wstring> folders_;
};

TEST_F(ListTreeTest, EntriesNamedWithConAreFoldersAndNotEntered) {
  const std::wstring root = folder_ / L"tree";
  ASSERT_EQ(sys::MakeDirectory(root), kOk);
  ASSERT_EQ(sys::MakeDirectory(root + L"\\Config"), kOk);
  ASSERT_TRUE(test::WriteTestFile(root + L"\\Config\\hidden.txt", "x"));
  ASSERT_EQ(sys::MakeDirectory(root + L"\\sub"), kOk);
  ASSERT_TRUE(test::WriteTestFile(root + L"\\sub\\a.txt", "a"));
  ASSERT_TRUE(test::WriteTestFile(root + L"\\sub\\icon.ico", "i"));
  ASSERT_TRUE(test::WriteTestFile(root + L"\\top.txt", "t"));

  List(root);
  EXPECT_EQ(files_, (std::vector<std::wstring>{root + L"\\sub\\a.txt", root + L"\\top.txt"}));
  EXPECT_EQ(folders_, (std::vector<std::wstring>{root + L"\\Config", root + L"\\sub", root + L"\\sub\\icon.ico"}));

  // Below a folder whose own path holds "con", every entry counts as a folder.
  List(root + L"\\Config");
  EXPECT_TRUE(files_.empty());
  EXPECT_EQ(folders_, (std::vector<std::wstring>{root + L"\\Config\\hidden.txt"}));
}

TEST_F(ListTreeTest, ImmunisedFolderIsListedWithoutEnteringItsDeviceFolder) {
  ASSERT_EQ(ImmunisePath(autorun_), kOk);
  List(autorun_);
  EXPECT_TRUE(files_.empty());
  EXPECT_EQ(folders_, (std::vector<std::wstring>{autorun_ + L"\\con", autorun_ + L"\\" + kImmuneMarkerFolder}));
}

TEST_F(ListTreeTest, NonFolderListsNothing) {
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"file.txt", "x"));
  for (const std::wstring& path : {folder_ / L"file.txt", folder_ / L"missing"}) {
    std::vector<std::wstring> files, folders;
    EXPECT_EQ(ListTree(path, &files, &folders), kFail);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(folders.empty());
  }
}

}  // namespace
}  // namespace nox
