// CheckedFile on the removable test drive: the held file is read, changed, copied and deleted
// through its own handle, names that plain paths cannot reach are reached in the verbatim
// form, and a file held by another handle without sharing is refused.
#include "sys/checked_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox::sys {
namespace {

using test::ListedNames;
using test::ReadTestFile;
using test::WriteTestFile;

constexpr std::uint32_t kDosBits = kAttrReadOnly | kAttrHidden | kAttrSystem;

std::wstring Verbatim(const std::wstring& path) { return L"\\\\?\\" + path; }

std::string ReadAll(CheckedFile& file) {
  std::string content;
  char buffer[4];
  std::size_t read = 0;
  while (Succeeded(file.ReadAt(content.size(), buffer, sizeof buffer, &read)) && read > 0) content.append(buffer, read);
  return content;
}

FILETIME LastWriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

class CheckedFileTest : public testing::Test {
 protected:
  test::TempFolder folder_{test::RemovableTestRoot()};
};

TEST_F(CheckedFileTest, ReadsChangesCopiesAndDeletesTheHeldFile) {
  const std::wstring path = folder_ / L"worm.exe";
  const std::wstring copy = folder_ / L"worm.exe_1";
  ASSERT_TRUE(WriteTestFile(path, "MZ payload"));
  ASSERT_EQ(SetAttributes(path, kAttrHidden | kAttrSystem), kOk);
  {
    // An old modification time, which the copy must keep rather than get the time of copying.
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FILETIME old = {0x12345600u, 0x01C00000u};
    EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &old));
    ::CloseHandle(h);
  }

  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(path, &file), kOk);
  ASSERT_TRUE(file.IsOpen());
  std::uint64_t size = 0;
  ASSERT_EQ(file.Size(&size), kOk);
  EXPECT_EQ(size, 10u);
  char buffer[16];
  std::size_t read = 0;
  ASSERT_EQ(file.ReadAt(3, buffer, 4, &read), kOk);
  EXPECT_EQ(std::string(buffer, read), "payl");
  ASSERT_EQ(file.ReadAt(10, buffer, sizeof buffer, &read), kOk);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(file.Attributes() & kDosBits, kAttrHidden | kAttrSystem);

  HeldFolder folder;
  ASSERT_EQ(HeldFolder::Open(folder_.path(), &folder), kOk);
  ASSERT_EQ(file.CopyTo(folder, L"worm.exe_1"), kOk);
  EXPECT_EQ(ReadTestFile(copy), "MZ payload");
  EXPECT_EQ(GetAttributes(copy) & kDosBits, kAttrHidden | kAttrSystem);
  const FILETIME copied = LastWriteTime(copy);
  const FILETIME original = LastWriteTime(path);
  EXPECT_EQ(::CompareFileTime(&copied, &original), 0);
  ASSERT_TRUE(WriteTestFile(folder_ / L"other.txt", "other"));
  EXPECT_EQ(file.CopyTo(folder, L"other.txt"), StatusFromWin32(win32_error::kFileExists));
  EXPECT_EQ(LastError(), win32_error::kFileExists);
  EXPECT_EQ(ReadTestFile(folder_ / L"other.txt"), "other");

  // Windows keeps a read-only file from deletion.
  ASSERT_EQ(file.SetAttributes(kAttrReadOnly), kOk);
  EXPECT_EQ(GetAttributes(path) & kDosBits, kAttrReadOnly);
  EXPECT_EQ(file.Delete(), StatusFromWin32(win32_error::kAccessDenied));
  ASSERT_EQ(file.SetAttributes(kAttrNormal), kOk);
  ASSERT_EQ(file.Delete(), kOk);
  // Deleted, the file is still held and still reads.
  EXPECT_EQ(ReadAll(file), "MZ payload");
  file.Close();
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(ListedNames(folder_ / L"*"), (std::set<std::wstring>{L"worm.exe_1", L"other.txt"}));
}

TEST_F(CheckedFileTest, DeletionRemovesTheHeldFileNotWhatItsPathNamesNow) {
  const std::wstring path = folder_ / L"worm.exe";
  ASSERT_TRUE(WriteTestFile(path, "MZ worm"));
  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(path, &file), kOk);
  ASSERT_EQ(MoveFileTo(path, folder_ / L"moved.exe", false), kOk);
  ASSERT_TRUE(WriteTestFile(path, "innocent"));

  ASSERT_EQ(file.Delete(), kOk);
  file.Close();
  EXPECT_EQ(ReadTestFile(path), "innocent");
  // Wine removes a file marked for deletion by the name it was opened under, and only while
  // that name still leads to it, so there the renamed file stays; Windows removes it.
  if (!test::RunningUnderWine()) {
    EXPECT_FALSE(PathExists(folder_ / L"moved.exe"));
  }
}

TEST_F(CheckedFileTest, RefusesWhatIsNoPlainFile) {
  ASSERT_TRUE(WriteTestFile(folder_ / L"file.txt", "x"));
  ASSERT_EQ(MakeDirectory(folder_ / L"dir"), kOk);
  struct Case {
    std::wstring path;
    std::uint32_t error;
  };
  const Case cases[] = {
      {folder_ / L"dir", win32_error::kAccessDenied},
      {test::RemovableTestRoot(), win32_error::kAccessDenied},
      {folder_ / L"con", win32_error::kAccessDenied},  // the plain form names the console
      {folder_ / L"absent.txt", win32_error::kFileNotFound},
      {folder_ / L"absent\\x.txt", win32_error::kPathNotFound},
      {folder_ / L"file.txt\\x.txt", win32_error::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    CheckedFile file;
    EXPECT_EQ(CheckedFile::Open(c.path, &file), StatusFromWin32(c.error));
    EXPECT_EQ(LastError(), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST_F(CheckedFileTest, VerbatimPathsReachNamesThatPlainPathsCannot) {
  // Past 260 characters, through folders of 60.
  std::wstring deep = folder_.path();
  for (int i = 0; i < 4; ++i) {
    deep = JoinPath(deep, std::wstring(60, static_cast<wchar_t>(L'a' + i)));
    ASSERT_EQ(MakeDirectory(Verbatim(deep)), kOk);
  }
  const std::wstring long_name = JoinPath(deep, L"deep.exe");
  ASSERT_GT(long_name.size(), kMaxPath);
  struct Case {
    std::wstring name;
    bool plain_reaches;  // the plain form names a device, or drops the trailing dot or space
  };
  const Case cases[] = {{folder_ / L"con", false},   {folder_ / L"aux.exe", false}, {folder_ / L"name.", false},
                        {folder_ / L"name ", false}, {long_name, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    const std::wstring path = Verbatim(c.name);
    const std::wstring copy = path + L"_1";
    ASSERT_TRUE(WriteTestFile(path, "MZ odd"));
    ASSERT_EQ(SetAttributes(path, kAttrHidden), kOk);
    CheckedFile file;
    if (!c.plain_reaches) {
      EXPECT_TRUE(Failed(CheckedFile::Open(c.name, &file)));
      EXPECT_TRUE(Failed(RemoveFile(c.name)));
    }

    ASSERT_EQ(CheckedFile::Open(path, &file), kOk);
    EXPECT_EQ(file.Attributes() & kDosBits, kAttrHidden);
    EXPECT_EQ(ReadAll(file), "MZ odd");
    HeldFolder parent;
    ASSERT_EQ(HeldFolder::Open(std::wstring(ParentPart(path)), &parent), kOk);
    ASSERT_EQ(file.CopyTo(parent, std::wstring(FileNamePart(copy))), kOk);
    EXPECT_EQ(ReadTestFile(copy), "MZ odd");
    ASSERT_EQ(file.Delete(), kOk);
    file.Close();
    EXPECT_FALSE(PathExists(path));
    ASSERT_EQ(SetAttributes(copy, kAttrNormal), kOk);
    EXPECT_EQ(RemoveFile(copy), kOk);
    EXPECT_FALSE(PathExists(copy));
  }
  EXPECT_EQ(ListedNames(folder_ / L"*"), std::set<std::wstring>{std::wstring(60, L'a')});
}

TEST_F(CheckedFileTest, FileHeldWithoutDeleteSharingIsRefused) {
  const std::wstring path = folder_ / L"locked.exe";
  ASSERT_TRUE(WriteTestFile(path, "MZ"));
  struct Case {
    std::uint32_t holder_share;
    bool opens;
  };
  const Case cases[] = {
      {kShareNone, false},
      {kShareRead | kShareWrite, false},
      {kShareRead | kShareDelete, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder_share);
    File holder = File::Open(path, FileAccess::kRead, c.holder_share, FileDisposition::kOpenExisting);
    ASSERT_TRUE(holder.IsOpen());
    CheckedFile file;
    const Status status = CheckedFile::Open(path, &file);
    EXPECT_EQ(file.IsOpen(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(status, StatusFromWin32(win32_error::kSharingViolation));
      EXPECT_EQ(LastError(), win32_error::kSharingViolation);
    }
  }
  EXPECT_EQ(ReadTestFile(path), "MZ");
}

TEST_F(CheckedFileTest, OnlyAPlainFileIsDeniedItself) {
  // The fault seam denies the entry's own open, as an ACL that keeps this process out would;
  // a folder at the name fails the same open with the same error, and is no file denied.
  ASSERT_TRUE(WriteTestFile(folder_ / L"denied.exe", "MZ"));
  ASSERT_EQ(MakeDirectory(folder_ / L"folder.exe"), kOk);
  const struct {
    const wchar_t* name;
    bool denied_itself;
  } cases[] = {{L"denied.exe", true}, {L"folder.exe", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name);
    ScopedFault denied(FaultOp::kOpenFile, 1, true, ERROR_ACCESS_DENIED);
    CheckedFile file;
    bool denied_itself = !c.denied_itself;
    EXPECT_EQ(CheckedFile::Open(folder_ / c.name, &file, &denied_itself), StatusFromWin32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(denied_itself, c.denied_itself);
  }
}

}  // namespace
}  // namespace nox::sys
