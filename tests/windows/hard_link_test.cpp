// A file with two names on the removable test drive, as a stick whose file system also holds
// other data may carry one: removing the name the scan found leaves the other name's file as
// it was (attributes and content), and a log file with another name is not written to.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "clean/worm_hidden.h"
#include "log/logger.h"
#include "scan/scan_counters.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/last_error.h"

namespace nox::sys {
namespace {

using test::ReadTestFile;
using test::WriteTestFile;

constexpr std::uint32_t kDosBits = kAttrReadOnly | kAttrHidden | kAttrSystem;

class HardLinkTest : public testing::Test {
 protected:
  // Makes `second` another name of the file `first`; false where no hard link can be made.
  static bool Linked(const std::wstring& first, const std::wstring& second) {
    return ::CreateHardLinkW(second.c_str(), first.c_str(), nullptr) != FALSE;
  }

  test::TempFolder folder_{test::RemovableTestRoot()};
};

TEST_F(HardLinkTest, TheFoundNameGoesAndTheOtherKeepsItsAttributes) {
  const std::wstring kept = folder_ / L"kept.exe";
  const std::wstring found = folder_ / L"found.exe";
  const std::wstring by_path = folder_ / L"by_path.exe";
  ASSERT_TRUE(WriteTestFile(kept, "MZ kept"));
  ASSERT_EQ(SetAttributes(kept, kAttrHidden | kAttrSystem), kOk);
  if (!Linked(kept, found) || !Linked(kept, by_path)) GTEST_SKIP() << "no hard link can be made here";

  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(found, &file), kOk);
  EXPECT_EQ(file.SetAttributes(kAttrNormal), StatusFromWin32(win32_error::kAccessDenied));
  EXPECT_EQ(SetAttributes(found, kAttrNormal), StatusFromWin32(win32_error::kAccessDenied));
  EXPECT_EQ(file.Delete(), kOk);
  file.Close();
  EXPECT_EQ(RemoveFile(by_path), kOk);

  EXPECT_FALSE(PathExists(found));
  EXPECT_FALSE(PathExists(by_path));
  EXPECT_EQ(GetAttributes(kept) & kDosBits, kAttrHidden | kAttrSystem);
  EXPECT_EQ(ReadTestFile(kept), "MZ kept");
  // With one name left, its attributes are its own again.
  EXPECT_EQ(SetAttributes(kept, kAttrNormal), kOk);
}

TEST_F(HardLinkTest, AReadOnlyFileKeepsItsBitWhetherOrNotTheNameCanGo) {
  const std::wstring kept = folder_ / L"kept.exe";
  const std::wstring found = folder_ / L"found.exe";
  ASSERT_TRUE(WriteTestFile(kept, "MZ kept"));
  ASSERT_EQ(SetAttributes(kept, kDosBits), kOk);
  if (!Linked(kept, found)) GTEST_SKIP() << "no hard link can be made here";

  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(found, &file), kOk);
  EXPECT_EQ(file.SetAttributes(kAttrNormal), StatusFromWin32(win32_error::kAccessDenied));
  // Windows 10 1809 and later remove the name over the bit; earlier systems, and Wine 8,
  // refuse as for any read-only file, and the name stays. A dry run foresees which.
  const bool foreseen = file.DeletionKeptByReadOnly();
  const Status deleted = file.Delete();
  EXPECT_EQ(foreseen, Failed(deleted));
  file.Close();
  if (Failed(deleted)) {
    EXPECT_EQ(deleted, StatusFromWin32(win32_error::kAccessDenied));
    EXPECT_EQ(RemoveFile(found), StatusFromWin32(win32_error::kAccessDenied));
    EXPECT_TRUE(PathExists(found));
  } else {
    EXPECT_FALSE(PathExists(found));
  }
  EXPECT_EQ(GetAttributes(kept) & kDosBits, kDosBits);
  EXPECT_EQ(ReadTestFile(kept), "MZ kept");
  // Both names are the test's own: the plain call clears the bit for the folder's removal.
  ::SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(HardLinkTest, ALogWithAnotherNameIsNotWritten) {
  const std::wstring outside = folder_ / L"victim.log";
  const std::wstring log = folder_ / L"Cleaner.log";
  ASSERT_TRUE(WriteTestFile(outside, "not the log\r\n"));
  if (!Linked(outside, log)) GTEST_SKIP() << "no hard link can be made here";

  File writing = File::Open(log, FileAccess::kWrite, kShareRead | kShareWrite, FileDisposition::kOpenAlways);
  ASSERT_TRUE(writing.IsOpen());
  EXPECT_TRUE(writing.HasOtherNames());
  writing.Close();

  ZLogger logger;
  logger.Open(log);
  EXPECT_FALSE(logger.IsOpen());
  EXPECT_EQ(logger.LogRemoval(L"3f9c885b8cbd35fd22b9f7a513afb865", 1, L"E:\\worm.exe", kRemovalDeleted, 1), kFalse);
  static_cast<void>(logger.Close());
  EXPECT_EQ(ReadTestFile(outside), "not the log\r\n");
  EXPECT_EQ(RemoveFile(log), kOk);
}

TEST_F(HardLinkTest, AHiddenFileWithAnotherNameStaysHiddenAndIsNotCountedAsShown) {
  const std::wstring outside = folder_ / L"outside.doc";
  const std::wstring hidden = folder_ / L"report.doc";
  ASSERT_TRUE(WriteTestFile(outside, "words"));
  ASSERT_EQ(SetAttributes(outside, kAttrHidden | kAttrSystem), kOk);
  if (!Linked(outside, hidden)) GTEST_SKIP() << "no hard link can be made here";

  test::ScanHarness scan;
  ShowWormHidden(scan.context, hidden, "hidden by a worm");
  EXPECT_EQ(scan.Counters()[kCounterRepaired], 0);
  EXPECT_EQ(GetAttributes(outside) & kDosBits, kAttrHidden | kAttrSystem);
  EXPECT_EQ(RemoveFile(hidden), kOk);
  // With one name left, the same call shows it and counts it.
  ShowWormHidden(scan.context, outside, "hidden by a worm");
  EXPECT_EQ(scan.Counters()[kCounterRepaired], 1);
  EXPECT_EQ(GetAttributes(outside) & kDosBits, 0u);
}

}  // namespace
}  // namespace nox::sys
