// Deleting now or at the next start, against the real file system and registry (the SQLite
// store natively, Wine's registry under wine64): what is deleted at once leaves no trace in
// either list; a file that stays goes to both. A file held by another program is a real
// open handle without sharing under Wine; natively the fault seam plays that program.
#include "removal/boot_delete.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/raw_file_reader.h"
#include "removal/backup.h"
#include "removal/boot_delete_driver.h"
#include "removal/boot_delete_list.h"
#include "support/locked_file.h"
#include "support/pe_version_image.h"
#include "support/process_environment.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/dir_list.h"
#include "sys/fault.h"
#include "sys/file_version.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/pending_delete.h"
#include "sys/registry.h"
#include "sys/services.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

using sys::RegistryKey;
using sys::RegistryRoot;
using sys::RegistryValue;

// The strings of a REG_MULTI_SZ value, empty ones included, up to its end.
std::vector<std::wstring> MultiStrings(const std::vector<std::uint8_t>& data) {
  std::vector<std::wstring> strings;
  std::vector<std::uint8_t> piece;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    if (data[i] == 0 && data[i + 1] == 0) {
      piece.insert(piece.end(), {0, 0});
      strings.push_back(sys::DecodeRegistryString(piece));
      piece.clear();
    } else {
      piece.insert(piece.end(), {data[i], data[i + 1]});
    }
  }
  return strings;
}

// How often the system's pending list deletes `path` (its object path, then an empty target).
int PendingDeletionsOf(const std::wstring& path) {
  RegistryKey key;
  RegistryValue value;
  if (Failed(RegistryKey::Open(RegistryRoot::kLocalMachine, sys::kSessionManagerKey, false, &key)) ||
      Failed(key.QueryValue(sys::kPendingRenameValue, &value))) {
    return 0;
  }
  const std::vector<std::wstring> strings = MultiStrings(value.data);
  int count = 0;
  for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
    if (EqualsNoCase(strings[i], sys::kObjectPathPrefix + path) && strings[i + 1].empty()) ++count;
  }
  return count;
}

bool PendingDeletionOf(const std::wstring& path) { return PendingDeletionsOf(path) > 0; }

RegistryValue StoredBootList() {
  RegistryKey key;
  RegistryValue value;
  if (Succeeded(RegistryKey::Open(RegistryRoot::kLocalMachine, kBootListKey, false, &key))) {
    static_cast<void>(key.QueryValue(kBootListValueName, &value));
  }
  return value;
}

void StoreBootList(std::uint32_t type, const std::vector<std::uint8_t>& data) {
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, kBootListKey, &key), kOk);
  ASSERT_EQ(key.SetValue(kBootListValueName, type, data), kOk);
}

bool InBootList(const std::wstring& path) {
  const RegistryValue value = StoredBootList();
  return BootDeleteListValue::Parse(value.type, value.data).Contains(path);
}

int BootListEntriesOf(const std::wstring& path) {
  const RegistryValue value = StoredBootList();
  const BootDeleteListValue list = BootDeleteListValue::Parse(value.type, value.data);
  int count = 0;
  for (std::uint32_t i = 0; i < list.count(); ++i) count += EqualsNoCase(list.PathAt(i), path) ? 1 : 0;
  return count;
}

std::set<std::wstring> BackupNames() {
  std::wstring backups;
  EXPECT_EQ(GetBackupFolder(&backups), kOk);
  return test::ListedNames(JoinPath(backups, L"*"));
}

class BootDeleteTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(driver_.ExtractDriver(), kOk); }

  BootDeleteDriver driver_;
  test::TempFolder folder_{test::RemovableTestRoot()};
};

TEST_F(BootDeleteTest, VanishedPathIsDoneWithoutBackupOrSchedule) {
  const std::wstring path = folder_ / L"vanished.exe";
  EXPECT_NE(RemoveNowOrAtReboot(path, BackupRule::kWanted).result, RemovalOutcome::kDeferred);
  std::wstring backups;
  EXPECT_EQ(GetBackupFolder(&backups), kOk);
  sys::DirectoryListing listing;
  sys::FindData entry;
  EXPECT_FALSE(Succeeded(listing.Open(backups + L"\\vanished.exe_*")) && listing.Next(&entry));
  EXPECT_FALSE(PendingDeletionOf(path));
}

TEST_F(BootDeleteTest, DeletableFileIsGoneAtOnceAndNeverScheduled) {
  const std::wstring path = folder_ / L"worm.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ"));
  ASSERT_EQ(sys::SetAttributes(path, sys::kAttrReadOnly | sys::kAttrHidden | sys::kAttrSystem), kOk);
  EXPECT_NE(RemoveNowOrAtReboot(path, BackupRule::kNone).result, RemovalOutcome::kDeferred);
  EXPECT_FALSE(sys::PathExists(path));
  // A later file of the same name must survive the next start.
  EXPECT_FALSE(PendingDeletionOf(path));
  EXPECT_FALSE(InBootList(path));
}

TEST_F(BootDeleteTest, FileBeingReadIsGoneAtOnceWithItsBackup) {
  // The read-ahead reads a file on one thread while the walk may remove it on another.
  const std::wstring path = folder_ / L"payload.vbs";
  ASSERT_TRUE(test::WriteTestFile(path, std::string(4096, 'x')));
  {
    RawFileReader reader;
    ASSERT_EQ(reader.Open(path), ReadMode::kOrdinary);
    EXPECT_EQ(RemoveNowOrAtReboot(path, BackupRule::kRequired).result, RemovalOutcome::kGone);
  }
  EXPECT_FALSE(sys::PathExists(path));
  EXPECT_FALSE(PendingDeletionOf(path));
  EXPECT_FALSE(InBootList(path));
  std::wstring backups;
  ASSERT_EQ(GetBackupFolder(&backups), kOk);
  EXPECT_FALSE(test::ListedNames(backups + L"\\payload.vbs_*").empty());
}

TEST_F(BootDeleteTest, FolderIsLeftAlone) {
  const std::wstring path = folder_ / L"dir";
  ASSERT_EQ(sys::MakeDirectory(path), kOk);
  EXPECT_NE(RemoveNowOrAtReboot(path, BackupRule::kNone).result, RemovalOutcome::kDeferred);
  EXPECT_TRUE(sys::IsDirectoryPath(path));
}

TEST_F(BootDeleteTest, LockedFileGoesToBothListsAndTheServiceIsInstalled) {
  const std::wstring path = folder_ / L"locked.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ"));
  bool deleted = true;
  if (test::RunningUnderWine()) {
    sys::File holder = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareNone, sys::FileDisposition::kOpenExisting);
    ASSERT_TRUE(holder.IsOpen());
    deleted = RemoveNowOrAtReboot(path, BackupRule::kNone).result != RemovalOutcome::kDeferred;
  } else {
    sys::ScopedFault locked(sys::FaultOp::kDeleteFile, 1, true, win32_error::kSharingViolation);
    deleted = RemoveNowOrAtReboot(path, BackupRule::kNone).result != RemovalOutcome::kDeferred;
  }
  EXPECT_FALSE(deleted);
  EXPECT_TRUE(sys::PathExists(path));
  EXPECT_TRUE(PendingDeletionOf(path));
  EXPECT_TRUE(InBootList(path));

  RegistryKey service;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, std::wstring(sys::kServicesKey) + L"\\BC", false, &service),
            kOk);
  std::uint32_t start = 99;
  std::wstring group;
  EXPECT_EQ(service.QueryDword(L"Start", &start), kOk);
  EXPECT_EQ(start, sys::kServiceBootStart);
  EXPECT_EQ(service.QueryString(L"Group", &group), kOk);
  EXPECT_EQ(group, kBootDriverGroup);
}

TEST_F(BootDeleteTest, AFileWhoseOwnOpenIsDeniedGoesToBothListsButAFolderNever) {
  // The fault seam denies the entry's own open, as an ACL that keeps this process out would
  // (this process runs with every right natively, and Wine enforces no ACL): the boot-time
  // deletion may remove the file. A folder at the name fails that open the same way.
  const std::wstring file = folder_ / L"denied.exe";
  const std::wstring folder = folder_ / L"denied.dir";
  ASSERT_TRUE(test::WriteTestFile(file, "MZ"));
  ASSERT_EQ(sys::MakeDirectory(folder), kOk);
  const struct {
    const char* what;
    const std::wstring& path;
    bool deferred;
  } cases[] = {{"file", file, true}, {"folder", folder, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      sys::ScopedFault denied(sys::FaultOp::kOpenFile, 1, false, win32_error::kAccessDenied);
      EXPECT_EQ(PredictRemoval(c.path, BackupRule::kWanted) == RemovalOutcome::kDeferred, c.deferred);
    }
    {
      sys::ScopedFault denied(sys::FaultOp::kOpenFile, 1, false, win32_error::kAccessDenied);
      EXPECT_EQ(RemoveNowOrAtReboot(c.path, BackupRule::kWanted).result == RemovalOutcome::kDeferred, c.deferred);
    }
    EXPECT_TRUE(sys::PathExists(c.path));
    EXPECT_EQ(PendingDeletionOf(c.path), c.deferred);
    EXPECT_EQ(InBootList(c.path), c.deferred);
  }
}

TEST_F(BootDeleteTest, AFileThatStaysIsBackedUpAndListedOnceHoweverOftenItIsRemoved) {
  // Scan after scan before the restart finds it again, by paths spelt in either case.
  const std::wstring path = folder_ / L"stays.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ stays"));
  std::wstring upper = path;
  for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  std::set<std::wstring> backups;
  {
    test::ScopedLockedFile locked(path);
    ASSERT_TRUE(locked.locked());
    for (const std::wstring& named : {path, upper, path}) {
      const RemovalOutcome outcome = RemoveNowOrAtReboot(named, BackupRule::kRequired, kKindCompanion);
      EXPECT_EQ(outcome.result, RemovalOutcome::kDeferred);
      backups.insert(outcome.backup);
    }
  }
  EXPECT_EQ(backups.size(), 1u);
  EXPECT_TRUE(sys::PathExists(path));
  EXPECT_EQ(PendingDeletionsOf(path), 1);
  EXPECT_EQ(BootListEntriesOf(path), 1);
}

TEST_F(BootDeleteTest, AFileOnAWriteProtectedMediumKeepsNoBackupAndIsListedNowhere) {
  // The fault seam plays the medium, which refuses the first change tried: the attributes, or
  // (on a file system that stores none) the deletion after the backup was made.
  const struct {
    const char* what;
    sys::FaultOp refused;
  } cases[] = {{"attributes", sys::FaultOp::kSetAttributes}, {"deletion", sys::FaultOp::kDeleteFile}};
  for (const auto& c : cases) {
    for (const BackupRule rule : {BackupRule::kWanted, BackupRule::kRequired}) {
      SCOPED_TRACE(testing::Message() << c.what << " refused, backup rule " << static_cast<int>(rule));
      const std::wstring path = folder_ / L"protected.exe";
      ASSERT_TRUE(test::WriteTestFile(path, "MZ protected"));
      ASSERT_EQ(sys::SetAttributes(path, sys::kAttrHidden), kOk);
      const std::set<std::wstring> before = BackupNames();
      RemovalOutcome outcome;
      {
        sys::ScopedFault read_only(c.refused, 1, false, win32_error::kWriteProtect);
        outcome = RemoveNowOrAtReboot(path, rule, kKindCompanion);
      }
      EXPECT_EQ(outcome.result, RemovalOutcome::kWriteProtected);
      EXPECT_TRUE(outcome.backup.empty());
      EXPECT_TRUE(sys::PathExists(path));
      EXPECT_EQ(sys::GetAttributes(path) & (sys::kAttrHidden | sys::kAttrSystem), sys::kAttrHidden);
      EXPECT_EQ(BackupNames(), before);
      EXPECT_FALSE(PendingDeletionOf(path));
      EXPECT_FALSE(InBootList(path));
    }
  }
}

TEST_F(BootDeleteTest, FileOnNeitherListIsKeptWithItsAttributes) {
  const std::wstring path = folder_ / L"stuck.exe";
  ASSERT_TRUE(test::WriteTestFile(path, "MZ"));
  ASSERT_EQ(sys::SetAttributes(path, sys::kAttrHidden | sys::kAttrSystem), kOk);
  RemovalOutcome outcome;
  {
    sys::ScopedFault locked(sys::FaultOp::kDeleteFile, 1, false, win32_error::kSharingViolation);
    sys::ScopedFault no_pending_list(sys::FaultOp::kMoveFile, 1, true, win32_error::kAccessDenied);
    sys::ScopedFault no_boot_list(sys::FaultOp::kRegistryWrite, 1, true, win32_error::kAccessDenied);
    outcome = RemoveNowOrAtReboot(path, BackupRule::kNone);
  }
  EXPECT_EQ(outcome.result, RemovalOutcome::kKept);
  EXPECT_EQ(sys::GetAttributes(path) & (sys::kAttrHidden | sys::kAttrSystem), sys::kAttrHidden | sys::kAttrSystem);
  EXPECT_FALSE(PendingDeletionOf(path));
  EXPECT_FALSE(InBootList(path));
}

TEST_F(BootDeleteTest, ListingTwiceInAnotherCaseWritesNothing) {
  const std::wstring path = folder_ / L"Twice.exe";
  ASSERT_EQ(AddToBootDeleteList(path), kOk);
  const RegistryValue before = StoredBootList();
  std::wstring other_case = path;
  for (wchar_t& c : other_case) c = FoldCase(c);
  EXPECT_EQ(AddToBootDeleteList(other_case), kOk);
  EXPECT_EQ(StoredBootList().data, before.data);
}

TEST_F(BootDeleteTest, FullListRefusesANewPathAndStaysAsItWas) {
  BootDeleteListValue full;
  for (std::uint32_t i = 0; i < kBootListMaxEntries; ++i) ASSERT_EQ(full.Add(L"E:\\n" + std::to_wstring(i)), kOk);
  StoreBootList(sys::kRegBinary, full.Serialize());
  EXPECT_EQ(AddToBootDeleteList(folder_ / L"refused.exe"), kFail);
  // A path it holds is listed, full or not.
  EXPECT_EQ(AddToBootDeleteList(L"E:\\N7"), kOk);
  EXPECT_EQ(StoredBootList().data, full.Serialize());
}

TEST_F(BootDeleteTest, DamagedStoredListIsReplacedByAWholeNewOne) {
  std::vector<std::uint8_t> over_count(kBootListHeaderSize, 0);
  over_count[kBootListCountOffset + 1] = 0x01;  // 256 + 1
  over_count[kBootListCountOffset] = 0x01;
  const struct {
    const char* what;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"short", sys::kRegBinary, {1, 2, 3}},
      {"count over the limit", sys::kRegBinary, over_count},
      {"wrong type", sys::kRegDword, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreBootList(c.type, c.data);
    const std::wstring path = folder_ / L"after-damage.exe";
    EXPECT_EQ(AddToBootDeleteList(path), kOk);
    const RegistryValue stored = StoredBootList();
    EXPECT_EQ(stored.type, sys::kRegBinary);
    EXPECT_EQ(stored.data.size(), kBootListHeaderSize + kBootListEntrySize);
    const BootDeleteListValue list = BootDeleteListValue::Parse(stored.type, stored.data);
    ASSERT_EQ(list.count(), 1u);
    EXPECT_EQ(list.PathAt(0), path);
  }
}

TEST_F(BootDeleteTest, ListingFailsWithoutTheProgramFoldersDriver) {
  driver_.Release();
  EXPECT_EQ(AddToBootDeleteList(folder_ / L"unlisted.exe"), kFail);
}

// The drivers folder of a mapped Windows installation natively, the prefix's own under Wine.
class InstallBootDriverTest : public BootDeleteTest {
 protected:
  void SetUp() override {
    BootDeleteTest::SetUp();
    if (!test::RunningUnderWine()) {
      const std::wstring windows = folder_ / L"Windows";
      ASSERT_EQ(sys::MakeDirectory(windows), kOk);
      ASSERT_EQ(sys::MakeDirectory(JoinPath(windows, L"System32")), kOk);
      ASSERT_EQ(sys::MakeDirectory(JoinPath(windows, L"System32\\Drivers")), kOk);
      const std::string narrow(windows.begin(), windows.end());
      windows_folder_ = std::make_unique<test::ScopedEnvironmentVariable>("NOXWATCH_WINDOWS", narrow);
    }
    std::wstring system;
    ASSERT_EQ(sys::GetSystemFolder(&system), kOk);
    installed_ = JoinPath(JoinPath(system, L"Drivers"), kBootDriverFileName);
  }
  void TearDown() override { static_cast<void>(sys::RemoveFile(installed_)); }

  std::unique_ptr<test::ScopedEnvironmentVariable> windows_folder_;
  std::wstring installed_;
};

TEST_F(InstallBootDriverTest, ReplacesOnlyALowerVersionAndAlwaysReconfiguresTheService) {
  const struct {
    std::uint64_t installed;
    bool replaced;
  } cases[] = {{0x0000000000000001ull, true},
               {0x0000000100000000ull, true},  // 0.1.0.0, the placeholder the program carried before its driver
               {0x0009000000000000ull, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    ASSERT_TRUE(test::WriteBytesFile(installed_, test::BuildPeVersionImage(c.installed).bytes));
    ASSERT_EQ(sys::InstallKernelDriverService(kBootDriverServiceName, L"C:\\elsewhere.sys", L"Other", 3), kOk);

    EXPECT_EQ(InstallBootDriver(kBootDriverFileName, kBootDriverServiceName, kBootDriverGroup,
                                sys::kServiceBootStart),
              kOk);

    std::uint64_t version = 0;
    ASSERT_EQ(sys::GetFileVersion(installed_, &version), kOk);
    EXPECT_EQ(version == c.installed, !c.replaced);
    RegistryKey service;
    ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, std::wstring(sys::kServicesKey) + L"\\BC", false, &service),
              kOk);
    std::uint32_t type = 0;
    std::uint32_t start = 99;
    std::uint32_t error_control = 0;
    std::wstring image_path;
    std::wstring group;
    EXPECT_EQ(service.QueryDword(L"Type", &type), kOk);
    EXPECT_EQ(service.QueryDword(L"Start", &start), kOk);
    EXPECT_EQ(service.QueryDword(L"ErrorControl", &error_control), kOk);
    EXPECT_EQ(service.QueryString(L"ImagePath", &image_path), kOk);
    EXPECT_EQ(service.QueryString(L"Group", &group), kOk);
    EXPECT_EQ(type, sys::kServiceKernelDriver);
    EXPECT_EQ(start, sys::kServiceBootStart);
    EXPECT_EQ(error_control, sys::kServiceErrorNormal);
    EXPECT_TRUE(EqualsNoCase(image_path, installed_)) << std::string(image_path.begin(), image_path.end());
    EXPECT_EQ(group, kBootDriverGroup);
  }
}

}  // namespace
}  // namespace nox
