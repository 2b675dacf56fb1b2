// Every fallible call of the Windows layer asks the fault seam first: an armed fault fails
// the call with the chosen error and leaves the disk as it was.
#include <gtest/gtest.h>

#include <functional>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/checked_file.h"
#include "sys/dir_list.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/last_error.h"
#include "sys/program_start.h"

namespace nox::sys {
namespace {

class FaultSeamTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::WriteTestFile(file_, "payload"));
    ASSERT_EQ(MakeDirectory(dir_), kOk);
  }

  test::TempFolder folder_{test::RemovableTestRoot()};
  std::wstring file_ = folder_ / L"file.txt";
  std::wstring dir_ = folder_ / L"dir";
};

TEST_F(FaultSeamTest, ArmedCallFailsWithTheChosenErrorAndChangesNothing) {
  constexpr std::uint32_t kError = win32_error::kWriteProtect;
  File open_file = File::Open(file_, FileAccess::kReadWrite, kShareRead, FileDisposition::kOpenExisting);
  ASSERT_TRUE(open_file.IsOpen());
  char buffer[8];
  std::size_t read = 0;
  struct Case {
    FaultOp op;
    const char* call;
    std::function<bool()> fails;
  };
  const Case cases[] = {
      {FaultOp::kOpenFile, "open",
       [&] { return !File::Open(file_, FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting).IsOpen(); }},
      {FaultOp::kReadFile, "read", [&] { return Failed(open_file.Read(buffer, sizeof buffer, &read)); }},
      {FaultOp::kWriteFile, "write", [&] { return Failed(open_file.Write("x", 1)); }},
      {FaultOp::kDeleteFile, "delete", [&] { return Failed(RemoveFile(file_)); }},
      {FaultOp::kMoveFile, "move", [&] { return Failed(MoveFileTo(file_, folder_ / L"moved.txt", false)); }},
      {FaultOp::kCopyFile, "copy", [&] { return Failed(CopyFileTo(file_, folder_ / L"copy.txt", true)); }},
      {FaultOp::kCreateDirectory, "mkdir", [&] { return Failed(MakeDirectory(folder_ / L"new")); }},
      {FaultOp::kRemoveDirectory, "rmdir", [&] { return Failed(RemoveEmptyDirectory(dir_)); }},
      {FaultOp::kGetAttributes, "get attributes", [&] { return GetAttributes(file_) == kInvalidAttributes; }},
      {FaultOp::kSetAttributes, "set attributes", [&] { return Failed(SetAttributes(file_, kAttrHidden)); }},
      {FaultOp::kListDirectory, "list",
       [&] {
         DirectoryListing listing;
         return Failed(listing.Open(folder_ / L"*"));
       }},
      {FaultOp::kStartProgram, "start", [&] { return Failed(OpenWithDesktop(file_)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScopedFault fault(c.op, 1, false, kError);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(LastError(), kError);
  }
  open_file.Close();
  EXPECT_EQ(test::ReadTestFile(file_), "payload");
  EXPECT_EQ(GetAttributes(file_) & kAttrHidden, 0u);
  EXPECT_TRUE(IsDirectoryPath(dir_));
  EXPECT_FALSE(PathExists(folder_ / L"moved.txt"));
  EXPECT_FALSE(PathExists(folder_ / L"copy.txt"));
  EXPECT_FALSE(PathExists(folder_ / L"new"));
}

TEST_F(FaultSeamTest, CheckedFileCallsAskTheSeamToo) {
  constexpr std::uint32_t kError = win32_error::kSharingViolation;
  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(file_, &file), kOk);
  HeldFolder folder;
  ASSERT_EQ(HeldFolder::Open(folder_.path(), &folder), kOk);
  char buffer[8];
  std::size_t read = 0;
  struct Case {
    FaultOp op;
    const char* call;
    std::function<Status()> fails;
  };
  const Case cases[] = {
      {FaultOp::kOpenFile, "open",
       [&] {
         CheckedFile other;
         return CheckedFile::Open(file_, &other);
       }},
      {FaultOp::kReadFile, "read", [&] { return file.ReadAt(0, buffer, sizeof buffer, &read); }},
      {FaultOp::kSetAttributes, "set attributes", [&] { return file.SetAttributes(kAttrHidden); }},
      {FaultOp::kCopyFile, "copy", [&] { return file.CopyTo(folder, L"copy.txt"); }},
      {FaultOp::kDeleteFile, "delete", [&] { return file.Delete(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ScopedFault fault(c.op, 1, false, kError);
    EXPECT_EQ(c.fails(), StatusFromWin32(kError));
    EXPECT_EQ(LastError(), kError);
  }
  file.Close();
  EXPECT_EQ(test::ReadTestFile(file_), "payload");
  EXPECT_EQ(GetAttributes(file_) & kAttrHidden, 0u);
  EXPECT_FALSE(PathExists(folder_ / L"copy.txt"));
}

}  // namespace
}  // namespace nox::sys
