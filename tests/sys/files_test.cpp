// Files and attributes on the removable test drive; the same expectations hold for the
// Windows build under Wine and for the Linux layer.
#include "sys/files.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/dir_list.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox::sys {
namespace {

using test::ReadTestFile;
using test::RunningUnderWine;
using test::WriteTestFile;

constexpr std::uint32_t kDosBits = kAttrReadOnly | kAttrHidden | kAttrSystem;

class FilesTest : public testing::Test {
 protected:
  test::TempFolder folder_{test::RemovableTestRoot()};
};

TEST_F(FilesTest, AttributesRoundTrip) {
  const std::uint32_t cases[] = {kAttrHidden | kAttrSystem, kAttrReadOnly, kAttrHidden, 0};
  const std::wstring file = folder_ / L"marked.bin";
  const std::wstring dir = folder_ / L"marked";
  ASSERT_TRUE(WriteTestFile(file, "x"));
  ASSERT_EQ(MakeDirectory(dir), kOk);
  for (std::uint32_t bits : cases) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(SetAttributes(file, bits == 0 ? kAttrNormal : bits), kOk);
    EXPECT_EQ(GetAttributes(file) & (kDosBits | kAttrDirectory), bits);
    ASSERT_EQ(SetAttributes(dir, bits == 0 ? kAttrNormal : bits), kOk);
    if (RunningUnderWine() && (bits & kAttrReadOnly)) continue;
    EXPECT_EQ(GetAttributes(dir) & (kDosBits | kAttrDirectory), bits | kAttrDirectory);
  }
}

TEST_F(FilesTest, ReadOnlyFileRefusesDeleteAndWriteUntilCleared) {
  const std::wstring file = folder_ / L"locked.txt";
  ASSERT_TRUE(WriteTestFile(file, "keep"));
  ASSERT_EQ(SetAttributes(file, kAttrReadOnly), kOk);
  EXPECT_TRUE(Failed(RemoveFile(file)));
  EXPECT_EQ(LastError(), win32_error::kAccessDenied);
  if (!RunningUnderWine()) {
    EXPECT_FALSE(File::Open(file, FileAccess::kWrite, kShareRead, FileDisposition::kOpenExisting).IsOpen());
  }
  EXPECT_EQ(ReadTestFile(file), "keep");
  ASSERT_EQ(SetAttributes(file, kAttrNormal), kOk);
  EXPECT_EQ(RemoveFile(file), kOk);
  EXPECT_FALSE(PathExists(file));
}

TEST_F(FilesTest, MissingPathsReportWhichPartIsMissing) {
  const std::wstring missing = folder_ / L"absent.txt";
  EXPECT_EQ(GetAttributes(missing), kInvalidAttributes);
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
  EXPECT_FALSE(File::Open(missing, FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting).IsOpen());
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
  EXPECT_TRUE(Failed(RemoveFile(missing)));
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
  EXPECT_EQ(GetAttributes(folder_ / L"absent\\x.txt"), kInvalidAttributes);
  EXPECT_EQ(LastError(), win32_error::kPathNotFound);
}

TEST_F(FilesTest, NamesResolveWithoutRegardToCaseAndTrailingDots) {
  ASSERT_TRUE(WriteTestFile(folder_ / L"Mixed.TXT", "m"));
  EXPECT_EQ(ReadTestFile(folder_ / L"mixed.txt"), "m");
  ASSERT_TRUE(WriteTestFile(folder_ / L"dotted.txt. ", "d"));
  EXPECT_TRUE(PathExists(folder_ / L"dotted.txt"));
  EXPECT_TRUE(PathExists(folder_ / L"sub\\..\\DOTTED.TXT"));
}

TEST_F(FilesTest, DeviceNamedFolderNeedsTheVerbatimPrefix) {
  const std::wstring plain = folder_ / L"con";
  const std::wstring verbatim = L"\\\\?\\" + plain;
  EXPECT_TRUE(Failed(MakeDirectory(plain)));
  ASSERT_EQ(MakeDirectory(verbatim), kOk);
  EXPECT_TRUE(IsDirectoryPath(verbatim));
  EXPECT_EQ(RemoveEmptyDirectory(verbatim), kOk);
  EXPECT_FALSE(PathExists(verbatim));
}

TEST_F(FilesTest, FoldersRefuseFileOperations) {
  const std::wstring dir = folder_ / L"dir";
  ASSERT_EQ(MakeDirectory(dir), kOk);
  EXPECT_TRUE(Failed(MakeDirectory(dir)));
  EXPECT_EQ(LastError(), win32_error::kAlreadyExists);
  EXPECT_TRUE(Failed(RemoveFile(dir)));
  EXPECT_EQ(LastError(), win32_error::kAccessDenied);
  ASSERT_TRUE(WriteTestFile(JoinPath(dir, L"f"), "x"));
  EXPECT_TRUE(Failed(RemoveEmptyDirectory(dir)));
  EXPECT_EQ(LastError(), win32_error::kDirNotEmpty);
  EXPECT_TRUE(Failed(RemoveEmptyDirectory(JoinPath(dir, L"f"))));
  EXPECT_EQ(LastError(), win32_error::kDirectory);
  EXPECT_FALSE(File::Open(dir, FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting).IsOpen());
}

TEST_F(FilesTest, CopyHonoursFailIfExists) {
  const std::wstring a = folder_ / L"a.txt";
  const std::wstring b = folder_ / L"b.txt";
  ASSERT_TRUE(WriteTestFile(a, "first"));
  ASSERT_EQ(CopyFileTo(a, b, true), kOk);
  EXPECT_EQ(ReadTestFile(b), "first");
  ASSERT_TRUE(WriteTestFile(a, "second"));
  EXPECT_TRUE(Failed(CopyFileTo(a, b, true)));
  EXPECT_EQ(LastError(), win32_error::kFileExists);
  EXPECT_EQ(ReadTestFile(b), "first");
  ASSERT_EQ(CopyFileTo(a, b, false), kOk);
  EXPECT_EQ(ReadTestFile(b), "second");
  EXPECT_TRUE(Failed(CopyFileTo(folder_ / L"none", b, false)));
  EXPECT_EQ(LastError(), win32_error::kFileNotFound);
}

TEST_F(FilesTest, MoveHonoursReplaceExisting) {
  const std::wstring a = folder_ / L"a.txt";
  const std::wstring b = folder_ / L"b.txt";
  ASSERT_TRUE(WriteTestFile(a, "from a"));
  ASSERT_TRUE(WriteTestFile(b, "from b"));
  EXPECT_TRUE(Failed(MoveFileTo(a, b, false)));
  EXPECT_EQ(LastError(), win32_error::kAlreadyExists);
  EXPECT_EQ(ReadTestFile(b), "from b");
  ASSERT_EQ(MoveFileTo(a, b, true), kOk);
  EXPECT_FALSE(PathExists(a));
  EXPECT_EQ(ReadTestFile(b), "from a");
}

TEST_F(FilesTest, MoveToAnotherCaseRenames) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine ignores a rename that only changes case";
  ASSERT_TRUE(WriteTestFile(folder_ / L"name.txt", "n"));
  ASSERT_EQ(MoveFileTo(folder_ / L"name.txt", folder_ / L"NAME.TXT", false), kOk);
  DirectoryListing listing;
  ASSERT_EQ(listing.Open(folder_ / L"*"), kOk);
  FindData entry;
  ASSERT_TRUE(listing.Next(&entry));
  EXPECT_EQ(entry.name, L"NAME.TXT");
}

TEST_F(FilesTest, OpenDispositionsAndPositions) {
  const std::wstring path = folder_ / L"data.bin";
  {
    File f = File::Open(path, FileAccess::kReadWrite, kShareNone, FileDisposition::kCreateNew);
    ASSERT_TRUE(f.IsOpen());
    ASSERT_EQ(f.Write("hello world", 11), kOk);
    ASSERT_EQ(f.Seek(6), kOk);
    char buffer[16] = {};
    std::size_t read = 0;
    ASSERT_EQ(f.Read(buffer, sizeof buffer, &read), kOk);
    EXPECT_EQ(std::string(buffer, read), "world");
    ASSERT_EQ(f.Read(buffer, sizeof buffer, &read), kOk);
    EXPECT_EQ(read, 0u);
  }
  EXPECT_FALSE(File::Open(path, FileAccess::kWrite, kShareNone, FileDisposition::kCreateNew).IsOpen());
  EXPECT_EQ(LastError(), win32_error::kFileExists);
  {
    File f = File::Open(path, FileAccess::kWrite, kShareNone, FileDisposition::kOpenAlways);
    ASSERT_TRUE(f.IsOpen());
    ASSERT_EQ(f.SeekToEnd(), kOk);
    ASSERT_EQ(f.Write("!", 1), kOk);
    ASSERT_EQ(f.Flush(), kOk);
    std::uint64_t size = 0;
    ASSERT_EQ(f.Size(&size), kOk);
    EXPECT_EQ(size, 12u);
  }
  EXPECT_EQ(ReadTestFile(path), "hello world!");
  ASSERT_TRUE(File::Open(path, FileAccess::kWrite, kShareNone, FileDisposition::kCreateAlways).IsOpen());
  EXPECT_EQ(ReadTestFile(path), "");
}

}  // namespace
}  // namespace nox::sys
