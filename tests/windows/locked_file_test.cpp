// Sharing modes as Windows enforces them: a file held open without sharing cannot be
// deleted, moved or opened again, and the failure names the sharing violation that the
// cleaner reports for locked worm files.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/last_error.h"

namespace nox::sys {
namespace {

class LockedFileTest : public testing::Test {
 protected:
  test::TempFolder folder_{test::RemovableTestRoot()};
  std::wstring path_ = folder_ / L"locked.exe";

  void SetUp() override { ASSERT_TRUE(test::WriteTestFile(path_, "MZ")); }
};

TEST_F(LockedFileTest, HeldWithoutSharingRefusesDeleteMoveAndOpen) {
  File holder = File::Open(path_, FileAccess::kRead, kShareNone, FileDisposition::kOpenExisting);
  ASSERT_TRUE(holder.IsOpen());

  EXPECT_EQ(RemoveFile(path_), StatusFromWin32(win32_error::kSharingViolation));
  EXPECT_EQ(LastError(), win32_error::kSharingViolation);
  EXPECT_EQ(MoveFileTo(path_, folder_ / L"moved.exe", false), StatusFromWin32(win32_error::kSharingViolation));
  File second = File::Open(path_, FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(LastError(), win32_error::kSharingViolation);
  EXPECT_TRUE(PathExists(path_));

  holder.Close();
  EXPECT_EQ(RemoveFile(path_), kOk);
  EXPECT_FALSE(PathExists(path_));
}

TEST_F(LockedFileTest, SharingModesDecideWhatOthersMayDo) {
  struct Case {
    std::uint32_t holder_share;
    bool delete_allowed;
    bool read_allowed;
  };
  const Case cases[] = {
      {kShareRead, false, true},
      {kShareRead | kShareWrite, false, true},
      {kShareDelete, true, false},
      {kShareRead | kShareDelete, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder_share);
    ASSERT_TRUE(test::WriteTestFile(path_, "MZ"));
    {
      File holder = File::Open(path_, FileAccess::kRead, c.holder_share, FileDisposition::kOpenExisting);
      ASSERT_TRUE(holder.IsOpen());
      File reader = File::Open(path_, FileAccess::kRead, kShareRead | kShareWrite | kShareDelete,
                               FileDisposition::kOpenExisting);
      EXPECT_EQ(reader.IsOpen(), c.read_allowed);
      reader.Close();
      EXPECT_EQ(Succeeded(RemoveFile(path_)), c.delete_allowed);
    }
    // A delete granted while the file was open takes effect when the last handle closes.
    EXPECT_EQ(PathExists(path_), !c.delete_allowed);
  }
}

}  // namespace
}  // namespace nox::sys
