// The Win32 error inside a Status: what StatusFromWin32 puts in comes back out, other statuses
// carry none, and failed calls of the platform layer carry the error they failed with, on
// Linux as under Wine.
#include "sys/status.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"

namespace nox {
namespace {

TEST(StatusTest, Win32ErrorOfGivesBackTheErrorOfAWin32Failure) {
  const struct {
    Status status;
    std::uint32_t error;
  } cases[] = {
      {StatusFromWin32(win32_error::kAccessDenied), win32_error::kAccessDenied},
      {StatusFromWin32(win32_error::kDirNotEmpty), win32_error::kDirNotEmpty},
      {StatusFromWin32(win32_error::kCantResolveFilename), win32_error::kCantResolveFilename},
      {kOutOfMemory, 14},  // ERROR_OUTOFMEMORY
      {kInvalidArg, win32_error::kInvalidParameter},
      {kOk, 0},
      {kFalse, 0},
      {kFail, 0},       // not of the Win32 facility
      {Status(15), 0},  // a success that happens to hold an error's number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<std::int32_t>(c.status));
    EXPECT_EQ(Win32ErrorOf(c.status), c.error);
  }
}

TEST(StatusTest, FailedFileCallsCarryTheirError) {
  test::TempFolder folder{test::RemovableTestRoot()};
  ASSERT_EQ(sys::MakeDirectory(folder / L"full"), kOk);
  ASSERT_TRUE(test::WriteTestFile(folder / L"full\\entry.txt", "x"));
  ASSERT_TRUE(test::WriteTestFile(folder / L"other.txt", "y"));
  EXPECT_EQ(Win32ErrorOf(sys::RemoveEmptyDirectory(folder / L"full")), win32_error::kDirNotEmpty);
  EXPECT_EQ(Win32ErrorOf(sys::MakeDirectory(folder / L"full")), win32_error::kAlreadyExists);
  EXPECT_EQ(Win32ErrorOf(sys::CopyFileTo(folder / L"full\\entry.txt", folder / L"other.txt", true)),
            win32_error::kFileExists);
  const std::uint32_t missing = Win32ErrorOf(sys::CopyFileTo(folder / L"missing.txt", folder / L"copy.txt", true));
  EXPECT_TRUE(missing == win32_error::kFileNotFound || missing == win32_error::kPathNotFound) << missing;
}

}  // namespace
}  // namespace nox
