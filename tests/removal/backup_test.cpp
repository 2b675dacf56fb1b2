// Backups of removed files: the name each copy gets, and the real folder beside the program
// (here the test executable) that holds them.
#include "removal/backup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "detect/md5.h"
#include "removal/backup_record.h"
#include "settings/backup_limits.h"
#include "support/program_backups.h"
#include "support/temp_folder.h"
#include "sys/checked_file.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/registry.h"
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
  EXPECT_EQ(GetBackupFolder(&folder), kOk);
  EXPECT_EQ(folder, folder_);
}

BackupCopy BackupOf(const std::wstring& path) {
  sys::CheckedFile file;
  if (Failed(sys::CheckedFile::Open(path, &file))) return {};
  return BackupFile(file, path);
}

std::wstring Backup(const std::wstring& path) { return BackupOf(path).path; }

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

TEST_F(BackupFolderTest, AFileBackedUpBeforeIsNotCopiedAgain) {
  // A threat that stays where it is gets removed again at every scan: one copy serves them all.
  const std::wstring path = temp_ / L"stays.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ stays"));
  const BackupCopy first = BackupOf(path);
  ASSERT_FALSE(first.path.empty());
  EXPECT_FALSE(first.earlier);
  for (int scan = 0; scan < 3; ++scan) {
    const BackupCopy again = BackupOf(path);
    EXPECT_EQ(again.path, first.path);
    EXPECT_TRUE(again.earlier);
  }
  EXPECT_EQ(BackupNames().size(), 2u);  // the copy and its record
}

TEST_F(BackupFolderTest, AnyDifferenceFromTheEarlierBackupMakesANewOne) {
  const std::wstring path = temp_ / L"changes.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ first"));
  ASSERT_FALSE(Backup(path).empty());
  ASSERT_EQ(sys::MakeDirectory(temp_ / L"elsewhere"), kOk);
  const struct {
    const char* what;
    std::wstring path;
    std::string content;
  } cases[] = {
      {"another content of the same size", path, "MZ other"},
      {"another size", path, "MZ first and more"},
      {"the same content in another folder", temp_ / L"elsewhere\\changes.exe", "MZ first"},
  };
  std::set<std::wstring> backups;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test::WriteTestFile(c.path, c.content));
    const BackupCopy copy = BackupOf(c.path);
    EXPECT_FALSE(copy.earlier);
    bool read = false;
    EXPECT_EQ(test::ReadTestFile(copy.path, &read), c.content);
    backups.insert(copy.path);
  }
  EXPECT_EQ(backups.size(), 3u);
}

TEST_F(BackupFolderTest, AnEarlierBackupThatIsGoneOrChangedIsMadeAgain) {
  const std::wstring path = temp_ / L"again.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ again"));
  const struct {
    const char* what;
    void (*change)(const std::wstring& backup);
  } cases[] = {
      {"restored: copy and record removed",
       [](const std::wstring& backup) {
         EXPECT_EQ(sys::RemoveFile(backup), kOk);
         EXPECT_EQ(sys::RemoveFile(backup + kBackupRecordSuffix), kOk);
       }},
      {"the record removed", [](const std::wstring& backup) { EXPECT_EQ(sys::RemoveFile(backup + kBackupRecordSuffix), kOk); }},
      {"the copy cut short", [](const std::wstring& backup) { EXPECT_TRUE(test::WriteTestFile(backup, "MZ")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring earlier = Backup(path);
    ASSERT_FALSE(earlier.empty());
    c.change(earlier);
    const BackupCopy copy = BackupOf(path);
    EXPECT_FALSE(copy.earlier);
    EXPECT_NE(copy.path, earlier);
    bool read = false;
    EXPECT_EQ(test::ReadTestFile(copy.path, &read), "MZ again");
  }
}

TEST_F(BackupFolderTest, ADiscardedBackupLeavesNothing) {
  const std::wstring path = temp_ / L"discarded.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ discarded"));
  const std::wstring backup = Backup(path);
  ASSERT_FALSE(backup.empty());
  DiscardBackup(backup);
  EXPECT_TRUE(BackupNames().empty());
  // And it is not taken for an earlier backup of the file either.
  const BackupCopy copy = BackupOf(path);
  EXPECT_FALSE(copy.earlier);
  EXPECT_EQ(BackupNames().size(), 2u);
}

// What a run ended in the middle of a backup leaves in the folder, and what the next run's
// recovery makes of it. The copy is made after its record's temporary file, and the record
// written whole into that file only once the copy is whole.
TEST_F(BackupFolderTest, RecoveryFinishesOrRemovesWhatARunCutShortLeft) {
  const std::wstring original = temp_ / L"worm.exe";
  ASSERT_TRUE(test::WriteTestFile(original, "MZ worm body"));
  const std::wstring whole = Backup(original);
  ASSERT_FALSE(whole.empty());
  bool read = false;
  const std::string record = test::ReadTestFile(whole + kBackupRecordSuffix, &read);
  ASSERT_TRUE(read);
  const std::string body = test::ReadTestFile(whole, &read);
  const std::wstring temporary_suffix = kBackupRecordTemporarySuffix;

  const struct {
    const wchar_t* name;
    const char* copy;       // nullptr: no copy
    const char* temporary;  // nullptr: no temporary record
    const char* record;     // nullptr: no record
    bool kept;              // the copy stays, with its record when `recorded`
    bool recorded;
  } cases[] = {
      {L"record_written.exe_1", body.c_str(), record.c_str(), nullptr, true, true},
      {L"record_cut.exe_1", body.c_str(), "{\"path\": \"E:\\\\x.exe\", \"seri", nullptr, false, false},
      {L"copy_cut.exe_1", "MZ wo", "", nullptr, false, false},
      {L"copy_of_other_size.exe_1", "MZ worm body and more", record.c_str(), nullptr, false, false},
      {L"copy_not_begun.exe_1", nullptr, "", nullptr, false, false},
      {L"renamed_already.exe_1", body.c_str(), record.c_str(), record.c_str(), true, true},
      // A copy whose record could not be written, or one of an older build: a backup of unknown origin.
      {L"unknown_origin.exe_1", body.c_str(), nullptr, nullptr, true, false},
  };
  for (const auto& c : cases) {
    const std::wstring copy = JoinPath(folder_, c.name);
    if (c.copy) {
      ASSERT_TRUE(test::WriteTestFile(copy, c.copy));
    }
    if (c.temporary) {
      ASSERT_TRUE(test::WriteTestFile(copy + temporary_suffix, c.temporary));
    }
    if (c.record) {
      ASSERT_TRUE(test::WriteTestFile(copy + kBackupRecordSuffix, c.record));
    }
  }

  RecoverBackups();

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
    const std::wstring copy = JoinPath(folder_, c.name);
    EXPECT_EQ(sys::PathExists(copy), c.kept);
    EXPECT_EQ(sys::PathExists(copy + kBackupRecordSuffix), c.recorded);
    EXPECT_FALSE(sys::PathExists(copy + temporary_suffix));
    if (c.kept) {
      EXPECT_EQ(test::ReadTestFile(copy, &read), c.copy);
    }
    if (c.recorded) {
      EXPECT_EQ(test::ReadTestFile(copy + kBackupRecordSuffix, &read), record);
    }
  }
  EXPECT_TRUE(sys::PathExists(whole));
  EXPECT_TRUE(sys::PathExists(whole + kBackupRecordSuffix));
}

TEST_F(BackupFolderTest, ABackupAfterRecoveryIsFoundAmongTheBackupsReadThen) {
  // A later run knows the earlier run's backups without being told of them.
  const std::wstring path = temp_ / L"later.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ later"));
  const std::wstring first = Backup(path);
  ASSERT_FALSE(first.empty());
  RecoverBackups();
  const BackupCopy again = BackupOf(path);
  EXPECT_TRUE(again.earlier);
  EXPECT_EQ(again.path, first);
}

// The backup settings under the program's key, each removed again when the test ends.
class BackupLimitsTest : public BackupFolderTest {
 protected:
  void SetUp() override {
    BackupFolderTest::SetUp();
    // The index forgets what earlier tests left.
    RecoverBackups();
  }
  void TearDown() override {
    sys::RegistryKey key;
    if (Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBackupSettingsKey, true, &key))) {
      for (const wchar_t* name : {kBackupBudgetValue, kBackupAgeValue, kBackupFloorValue}) {
        static_cast<void>(key.DeleteValue(name));
      }
    }
    BackupFolderTest::TearDown();
  }
  static void Set(const wchar_t* name, std::uint32_t value) {
    sys::RegistryKey key;
    ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kBackupSettingsKey, &key), kOk);
    ASSERT_EQ(key.SetDword(name, value), kOk);
  }
  std::wstring MakeFile(const wchar_t* name, std::size_t size) {
    const std::wstring path = temp_ / name;
    EXPECT_TRUE(test::WriteTestFile(path, std::string(size, 'w')));
    return path;
  }
};

TEST_F(BackupLimitsTest, NoBackupLeavesItsFolderLessFreeSpaceThanTheFloor) {
  const std::wstring path = MakeFile(L"worm.exe", 100);
  // No volume here has 4 PiB free: the floor stands above what is free in both folders.
  Set(kBackupFloorValue, 0xFFFFFFFFu);
  PruneBackups();
  EXPECT_EQ(Backup(path), L"");
  EXPECT_TRUE(BackupNames().empty());
  for (const std::wstring& folder : BackupFolders()) {
    EXPECT_TRUE(test::ListedNames(JoinPath(folder, L"*")).empty()) << folder;
  }
  // The default floor (1 GiB or 5% of the volume, the smaller) lets it be made here.
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kBackupSettingsKey, true, &key), kOk);
  ASSERT_EQ(key.DeleteValue(kBackupFloorValue), kOk);
  PruneBackups();
  EXPECT_NE(Backup(path), L"");
}

TEST_F(BackupLimitsTest, EarlierScansBackupsGoOldestFirstBeyondTheBudgetButNeverThisScans) {
  constexpr std::size_t kKib = 1024;
  PruneBackups();  // an earlier scan
  const std::wstring oldest = Backup(MakeFile(L"a.exe", 600 * kKib));
  const std::wstring older = Backup(MakeFile(L"b.exe", 600 * kKib));
  ASSERT_FALSE(oldest.empty());
  ASSERT_FALSE(older.empty());

  Set(kBackupBudgetValue, 1);  // MiB
  PruneBackups();  // this scan starts: 1.2 MiB of earlier backups, beyond 1 MiB
  EXPECT_FALSE(sys::PathExists(oldest));
  EXPECT_FALSE(sys::PathExists(oldest + kBackupRecordSuffix));
  EXPECT_TRUE(sys::PathExists(older));

  // This scan's own backups stay, even beyond the budget on their own; earlier ones make room.
  const std::wstring first = Backup(MakeFile(L"c.exe", 700 * kKib));
  const std::wstring second = Backup(MakeFile(L"d.exe", 700 * kKib));
  EXPECT_FALSE(sys::PathExists(older));
  for (const std::wstring& kept : {first, second}) {
    EXPECT_TRUE(sys::PathExists(kept)) << kept;
    EXPECT_TRUE(sys::PathExists(kept + kBackupRecordSuffix)) << kept;
  }
  // At the next scan they are earlier scans' too.
  PruneBackups();
  EXPECT_FALSE(sys::PathExists(first));
  EXPECT_TRUE(sys::PathExists(second));
}

TEST_F(BackupLimitsTest, ASparseFileIsBackedUpWithTheDigestOfItsWholeContent) {
  // Data, a hole of 8 MiB, data: the record vouches for every byte, the hole's zeros too.
  const std::wstring path = temp_ / L"sparse.exe";
  constexpr std::uint64_t kSize = 8ull << 20;
  {
    sys::File file = sys::File::Open(path, sys::FileAccess::kWrite, sys::kShareNone, sys::FileDisposition::kCreateNew);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.Write("MZ head", 7), kOk);
    ASSERT_EQ(file.Seek(kSize - 4), kOk);
    ASSERT_EQ(file.Write("tail", 4), kOk);
  }
  std::string whole(kSize, '\0');
  whole.replace(0, 7, "MZ head");
  whole.replace(kSize - 4, 4, "tail");
  Md5 md5;
  md5.Update(whole.data(), whole.size());
  std::wstring expected;
  for (std::uint8_t byte : md5.Finish()) {
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    expected += kHex[byte >> 4];
    expected += kHex[byte & 0xF];
  }

  const std::wstring backup = Backup(path);
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(test::ReadTestFile(backup), whole);
  BackupRecord record;
  ASSERT_TRUE(Succeeded(ReadBackupRecord(backup + kBackupRecordSuffix, &record)));
  EXPECT_EQ(record.size, kSize);
  EXPECT_EQ(record.md5, expected);
}

}  // namespace
}  // namespace nox
