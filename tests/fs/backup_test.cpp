// Backups of removed files: the name each copy gets, and the real folder beside the program
// (here the test executable) that holds them.
#include "fs/backup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/program_backups.h"
#include "support/temp_folder.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

TEST(BackupFileNameTest, LastComponentJoinedToSignedTickCount) {
  struct Case {
    const wchar_t* path;
    std::uint32_t tick;
    const wchar_t* name;
  };
  const Case kCases[] = {
      {L"E:\\dir\\x.exe", 1234, L"x.exe_1234"},
      {L"E:/dir/x.exe", 0, L"x.exe_0"},
      {L"E:\\a/b\\c.dll", 7, L"c.dll_7"},
      {L"E:\\a\\b/c.dll", 7, L"c.dll_7"},
      {L"loose.bin", 42, L"loose.bin_42"},
      // Past 2^31 ms of uptime the tick count prints negative.
      {L"E:\\x.exe", 0x80000000u, L"x.exe_-2147483648"},
      {L"E:\\x.exe", 0xFFFFFFFFu, L"x.exe_-1"},
      {L"E:\\dir\\", 5, L"_5"},
  };
  for (const Case& c : kCases) EXPECT_EQ(BackupFileName(c.path, c.tick), c.name) << c.path;
}

TEST(BackupFileNameTest, NameComesFromTheFirst259Characters) {
  // A path longer than a path buffer is cut there; its name is whatever follows the last
  // separator within the cut.
  const std::wstring path = L"E:\\" + std::wstring(250, L'd') + L"\\" + std::wstring(20, L'n');
  EXPECT_EQ(BackupFileName(path, 1), std::wstring(kMaxPath - 1 - 254, L'n') + L"_1");
}

// The backup folder lies beside the test executable; each test starts without one and
// removes it with its content afterwards.
class BackupFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = test::ProgramBackupFolder();
    ASSERT_FALSE(folder_.empty());
    test::RemoveProgramBackups();
    ASSERT_FALSE(sys::PathExists(folder_));
  }
  void TearDown() override { test::RemoveProgramBackups(); }

  std::vector<std::wstring> BackupNames() const {
    const std::set<std::wstring> names = test::ListedNames(JoinPath(folder_, L"*"));
    return {names.begin(), names.end()};
  }

  std::wstring folder_;
  test::TempFolder temp_;
};

bool HasTickSuffix(const std::wstring& name, const std::wstring& prefix) {
  if (!name.starts_with(prefix)) return false;
  std::wstring_view digits = std::wstring_view(name).substr(prefix.size());
  if (digits.starts_with(L'-')) digits.remove_prefix(1);
  return !digits.empty() && digits.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

TEST_F(BackupFolderTest, FolderIsBackFilesBesideTheProgram) {
  std::wstring folder;
  EXPECT_EQ(GetBackupFolder(&folder), 1);
  EXPECT_EQ(folder, folder_);
}

std::wstring Backup(const std::wstring& path) {
  sys::CheckedFile file;
  if (Failed(sys::CheckedFile::Open(path, &file))) return {};
  return BackupFile(file, path);
}

TEST_F(BackupFolderTest, CopyAndItsRecordLandInFolderCreatedOnFirstUse) {
  const std::wstring source = temp_ / L"worm.exe";
  ASSERT_TRUE(test::WriteTestFile(source, "MZ worm body"));

  const std::wstring backup = Backup(source);

  const std::vector<std::wstring> names = BackupNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(HasTickSuffix(names[0], L"worm.exe_")) << names[0];
  EXPECT_EQ(JoinPath(folder_, names[0]), backup);
  EXPECT_EQ(names[1], names[0] + kBackupRecordSuffix);
  bool read = false;
  EXPECT_EQ(test::ReadTestFile(backup, &read), "MZ worm body");
  EXPECT_TRUE(read);
  // The record names the original, so that a removal cut short can still be traced.
  const std::string record = test::ReadTestFile(backup + kBackupRecordSuffix, &read);
  EXPECT_NE(record.find("worm.exe\""), std::string::npos) << record;
  EXPECT_TRUE(sys::PathExists(source));
}

TEST_F(BackupFolderTest, BackupsOfOneNameNeverReplaceEachOther) {
  // Many files of one name backed up at once share a tick count; each keeps its own copy.
  std::set<std::wstring> backups;
  for (int i = 0; i < 20; ++i) {
    const std::wstring folder = temp_ / std::to_wstring(i);
    ASSERT_EQ(sys::MakeDirectory(folder), kOk);
    ASSERT_TRUE(test::WriteTestFile(JoinPath(folder, L"Docs.exe"), "copy " + std::to_string(i)));
    const std::wstring backup = Backup(JoinPath(folder, L"Docs.exe"));
    ASSERT_FALSE(backup.empty());
    bool read = false;
    EXPECT_EQ(test::ReadTestFile(backup, &read), "copy " + std::to_string(i));
    backups.insert(backup);
  }
  EXPECT_EQ(backups.size(), 20u);
}

}  // namespace
}  // namespace nox
