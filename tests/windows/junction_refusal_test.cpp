// A folder of the drive that is a junction to a folder outside it, as a worm could plant or
// swap in between a check and a change: CheckedFile and every change by path refuse the way
// through it, and nothing outside changes. Wine 8 has no reparse points (FSCTL_SET_REPARSE_POINT
// is unsupported and CreateSymbolicLinkW makes nothing), so there the test is skipped.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox::sys {
namespace {

using test::ListedNames;
using test::ReadTestFile;
using test::WriteTestFile;

// Makes the empty folder `link` a junction to the folder `target`: a mount-point reparse
// buffer (tag, data size, then the offsets and sizes of the substitute and print names and the
// names themselves, each ended by a NUL). False when the file system refuses.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const std::size_t substitute_bytes = substitute.size() * sizeof(wchar_t);
  const std::size_t print_bytes = target.size() * sizeof(wchar_t);
  const std::size_t names_bytes = substitute_bytes + print_bytes + 2 * sizeof(wchar_t);
  const WORD offsets[] = {0, static_cast<WORD>(substitute_bytes), static_cast<WORD>(substitute_bytes + sizeof(wchar_t)),
                          static_cast<WORD>(print_bytes)};
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD data_bytes = static_cast<WORD>(sizeof offsets + names_bytes);
  std::vector<char> buffer(sizeof tag + 2 * sizeof(WORD) + data_bytes, 0);
  char* at = buffer.data();
  std::memcpy(at, &tag, sizeof tag);
  std::memcpy(at + sizeof tag, &data_bytes, sizeof data_bytes);
  at += sizeof tag + 2 * sizeof(WORD);
  std::memcpy(at, offsets, sizeof offsets);
  at += sizeof offsets;
  std::memcpy(at, substitute.data(), substitute_bytes);
  std::memcpy(at + substitute_bytes + sizeof(wchar_t), target.data(), print_bytes);

  HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const BOOL made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
  ::CloseHandle(folder);
  return made && (GetAttributes(link) & kAttrReparsePoint) != 0;
}

TEST(JunctionRefusalTest, NoChangeGoesThroughAJunctionOutOfTheDrive) {
  test::TempFolder outside;
  test::TempFolder drive_folder{test::RemovableTestRoot()};
  const std::wstring victim = outside / L"victim.txt";
  ASSERT_TRUE(WriteTestFile(victim, "keep"));
  ASSERT_EQ(MakeDirectory(outside / L"empty"), kOk);
  const std::wstring local = drive_folder / L"local.txt";
  ASSERT_TRUE(WriteTestFile(local, "local"));
  const std::wstring link = drive_folder / L"link";
  ASSERT_EQ(MakeDirectory(link), kOk);
  // Held while it was a folder, and a junction by the time a copy is made into it.
  HeldFolder swapped;
  ASSERT_EQ(HeldFolder::Open(link, &swapped), kOk);
  if (!MakeJunction(link, outside.path())) GTEST_SKIP() << "this file system makes no junctions";
  // The way in works for reading, so a refusal below is the change's own.
  ASSERT_EQ(ReadTestFile(JoinPath(link, L"victim.txt")), "keep");

  CheckedFile held;
  ASSERT_EQ(CheckedFile::Open(local, &held), kOk);
  const std::wstring through = JoinPath(link, L"victim.txt");
  const std::wstring planted = JoinPath(link, L"planted.txt");
  struct Case {
    const char* call;
    std::function<Status()> change;
  };
  const Case cases[] = {
      {"checked open",
       [&] {
         CheckedFile file;
         return CheckedFile::Open(through, &file);
       }},
      {"checked copy", [&] { return held.CopyTo(swapped, L"planted.txt"); }},
      {"held folder",
       [&] {
         HeldFolder folder;
         return HeldFolder::Open(link, &folder);
       }},
      {"remove", [&] { return RemoveFile(through); }},
      {"set attributes", [&] { return SetAttributes(through, kAttrHidden); }},
      {"move out", [&] { return MoveFileTo(through, drive_folder / L"moved.txt", false); }},
      {"move in", [&] { return MoveFileTo(local, planted, false); }},
      {"copy in", [&] { return CopyFileTo(local, planted, false); }},
      {"make folder", [&] { return MakeDirectory(JoinPath(link, L"new")); }},
      {"remove folder", [&] { return RemoveEmptyDirectory(JoinPath(link, L"empty")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.change(), StatusFromWin32(win32_error::kAccessDenied));
    EXPECT_EQ(LastError(), win32_error::kAccessDenied);
  }
  held.Close();
  EXPECT_EQ(ReadTestFile(victim), "keep");
  EXPECT_EQ(GetAttributes(victim) & kAttrHidden, 0u);
  EXPECT_EQ(ListedNames(outside / L"*"), (std::set<std::wstring>{L"victim.txt", L"empty"}));
  EXPECT_EQ(ReadTestFile(local), "local");

  // The junction itself is an entry of the drive, and removing it leaves its target alone.
  EXPECT_EQ(RemoveEmptyDirectory(link), kOk);
  EXPECT_FALSE(PathExists(link));
  EXPECT_EQ(ReadTestFile(victim), "keep");
}

}  // namespace
}  // namespace nox::sys
