// Restoring from backups, on the real removable test drive and the real backup folder beside
// the test executable: a file removed through the deletion comes back with its content and
// attributes, and every refusal leaves both the drive and the backup as they were.
#include "removal/backup_restore.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "removal/backup.h"
#include "removal/boot_delete.h"
#include "support/program_backups.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

constexpr std::uint32_t kShownBits = sys::kAttrReadOnly | sys::kAttrHidden | sys::kAttrSystem;

class BackupRestoreTest : public testing::Test {
 protected:
  void SetUp() override {
    backups_ = test::ProgramBackupFolder();
    ASSERT_FALSE(backups_.empty());
    test::RemoveProgramBackups();
  }
  void TearDown() override { test::RemoveProgramBackups(); }

  // Writes `content` at `relative` below the drive folder with `attributes`, removes it as a
  // threat would be removed, and gives its one backup.
  BackupEntry RemoveWithBackup(const std::wstring& relative, const std::string& content, std::uint32_t attributes) {
    const std::wstring path = drive_ / relative;
    EXPECT_TRUE(test::WriteTestFile(path, content));
    EXPECT_EQ(sys::SetAttributes(path, attributes), kOk);
    EXPECT_EQ(RemoveNowOrAtReboot(path, BackupRule::kRequired, kKindCrc).result, RemovalOutcome::kGone);
    EXPECT_FALSE(sys::PathExists(path));
    const std::vector<BackupEntry> listed = ListBackups();
    EXPECT_EQ(listed.size(), 1u);
    return listed.empty() ? BackupEntry{} : listed.front();
  }

  std::wstring backups_;
  test::TempFolder drive_{test::RemovableTestRoot()};
  // Not open: these tests look at the files, and a restore writes no log line then.
  ZLogger log_;
};

TEST_F(BackupRestoreTest, RemovedFileComesBackAsItWasAndItsBackupGoes) {
  const std::wstring path = drive_ / L"deep";
  ASSERT_EQ(sys::MakeDirectory(path), kOk);
  const BackupEntry entry = RemoveWithBackup(L"deep\\worm.exe", "MZ the user's own program", sys::kAttrHidden | sys::kAttrSystem);
  ASSERT_TRUE(entry.has_record);
  EXPECT_EQ(entry.record.path, drive_ / L"deep\\worm.exe");
  EXPECT_EQ(entry.record.kind, kKindCrc);
  EXPECT_EQ(entry.record.size, 25u);
  EXPECT_EQ(entry.record.attributes & kShownBits, sys::kAttrHidden | sys::kAttrSystem);
  EXPECT_EQ(entry.size, 25u);
  // 2001 or later, in 100-nanosecond units since 1601.
  EXPECT_GT(entry.record.modified, 126227808000000000ull);
  // The folder the file was in went too: it is made again.
  ASSERT_EQ(sys::RemoveEmptyDirectory(path), kOk);

  const RestoreOutcome outcome = RestoreBackup(entry, PresentVolumes(), {}, log_);

  EXPECT_EQ(outcome.result, RestoreResult::kRestored) << RestoreResultText(outcome.result);
  EXPECT_EQ(outcome.target, drive_ / L"deep\\worm.exe");
  bool read = false;
  EXPECT_EQ(test::ReadTestFile(drive_ / L"deep\\worm.exe", &read), "MZ the user's own program");
  EXPECT_TRUE(read);
  EXPECT_EQ(sys::GetAttributes(drive_ / L"deep\\worm.exe") & kShownBits, sys::kAttrHidden | sys::kAttrSystem);
  EXPECT_TRUE(ListBackups().empty());
  EXPECT_TRUE(test::ListedNames(JoinPath(backups_, L"*")).empty());
}

TEST_F(BackupRestoreTest, IntoAnotherFolderUnderItsOwnName) {
  const BackupEntry entry = RemoveWithBackup(L"x.exe", "MZ elsewhere", 0);
  test::TempFolder elsewhere(test::RemovableTestRoot());

  const RestoreOutcome outcome = RestoreBackup(entry, {}, elsewhere.path(), log_);

  EXPECT_EQ(outcome.result, RestoreResult::kRestored) << RestoreResultText(outcome.result);
  EXPECT_EQ(test::ReadTestFile(elsewhere / L"x.exe"), "MZ elsewhere");
  EXPECT_FALSE(sys::PathExists(drive_ / L"x.exe"));
}

TEST_F(BackupRestoreTest, RefusalsLeaveTheDriveAndTheBackupAsTheyWere) {
  struct Case {
    const char* name;
    RestoreResult expected;
    // Readies the refusal; gets the entry as listed and the volumes present.
    void (*arrange)(BackupEntry& entry, std::vector<PresentVolume>& volumes, const std::wstring& original);
  };
  const Case kCases[] = {
      {"an existing file is never replaced", RestoreResult::kExists,
       [](BackupEntry&, std::vector<PresentVolume>&, const std::wstring& original) {
         EXPECT_TRUE(test::WriteTestFile(original, "the user's new file"));
       }},
      {"the volume is not present", RestoreResult::kVolumeAbsent,
       [](BackupEntry&, std::vector<PresentVolume>& volumes, const std::wstring&) { volumes.clear(); }},
      // Another volume, even the only one and at the letter the file came from, is not its volume.
      {"only another volume is present", RestoreResult::kVolumeAbsent,
       [](BackupEntry& entry, std::vector<PresentVolume>& volumes, const std::wstring& original) {
         volumes = {{std::wstring{original[0]} + L":\\", entry.record.serial + 1}};
       }},
      {"the backup's bytes were changed", RestoreResult::kChanged,
       [](BackupEntry& entry, std::vector<PresentVolume>&, const std::wstring&) {
         EXPECT_TRUE(test::WriteTestFile(entry.file, "MZ swapped in"));
       }},
      {"a record that climbs out of its volume", RestoreResult::kBadPath,
       [](BackupEntry& entry, std::vector<PresentVolume>&, const std::wstring&) {
         entry.record.path = std::wstring{entry.record.path[0]} + L":\\..\\outside.exe";
       }},
      {"a backup without its record", RestoreResult::kNoRecord,
       [](BackupEntry& entry, std::vector<PresentVolume>&, const std::wstring&) {
         EXPECT_EQ(sys::RemoveFile(entry.file + kBackupRecordSuffix), kOk);
         const std::vector<BackupEntry> listed = ListBackups();
         ASSERT_EQ(listed.size(), 1u);
         EXPECT_FALSE(listed[0].has_record);
         entry = listed[0];
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BackupEntry entry = RemoveWithBackup(L"worm.exe", "MZ worm", 0);
    std::vector<PresentVolume> volumes = PresentVolumes();
    const std::wstring original = drive_ / L"worm.exe";
    c.arrange(entry, volumes, original);
    const std::string before = test::ReadTestFile(original);
    const std::set<std::wstring> backups = test::ListedNames(JoinPath(backups_, L"*"));

    EXPECT_EQ(RestoreBackup(entry, volumes, {}, log_).result, c.expected);

    EXPECT_EQ(test::ReadTestFile(original), before);
    EXPECT_EQ(test::ListedNames(JoinPath(backups_, L"*")), backups);
    EXPECT_FALSE(sys::PathExists(std::wstring{original[0]} + L":\\outside.exe"));
    static_cast<void>(sys::RemoveFile(original));
    test::RemoveProgramBackups();
  }
}

TEST_F(BackupRestoreTest, ABackupStillBeingMadeIsNotListed) {
  // Its record's temporary file is made before the copy and becomes the record once both are
  // whole: beside it, a copy may be cut short, and is no backup to offer.
  const BackupEntry made = RemoveWithBackup(L"whole.exe", "MZ whole", 0);
  ASSERT_TRUE(made.has_record);
  const std::wstring pending = JoinPath(backups_, L"pending.exe_1");
  ASSERT_TRUE(test::WriteTestFile(pending, "MZ pen"));
  ASSERT_TRUE(test::WriteTestFile(pending + kBackupRecordTemporarySuffix, ""));
  const std::wstring unknown = JoinPath(backups_, L"unknown.exe_1");
  ASSERT_TRUE(test::WriteTestFile(unknown, "MZ of unknown origin"));

  std::set<std::wstring> ids;
  for (const BackupEntry& entry : ListBackups()) ids.insert(entry.id);

  EXPECT_EQ(ids, (std::set<std::wstring>{made.id, L"unknown.exe_1"}));
}

}  // namespace
}  // namespace nox
