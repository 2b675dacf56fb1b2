// The process scan and its folder sweep on real folders of the removable test drive: which
// files reach the file check (told by a test content made known-bad, or by the scanned
// counter), the backup folder, stop requests, and real processes started from copies of the
// sleeper program built beside the tests.
#include "repair/process_scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "detect/fingerprints.h"
#include "removal/backup.h"
#include "removal/immunisation.h"
#include "removal/process_termination.h"
#include "support/scan_harness.h"
#include "support/sleepers.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/processes.h"
#include "sys/program_start.h"
#include "sys/system_paths.h"
#include "sys/volumes.h"

namespace nox {
namespace {

class FolderSweepTest : public testing::Test {
 protected:
  void SetUp() override {
    scan_.detector.AddCrc(
        Crc32(0, reinterpret_cast<const std::uint8_t*>(threat_.data()), static_cast<std::int32_t>(threat_.size())));
  }

  // A file of the test's known-bad content at `path`, its folders made as needed.
  std::wstring MakeThreat(const std::wstring& path) { return MakeFile(path, threat_); }
  // A clean file inside the check's size window.
  std::wstring MakeClean(const std::wstring& path) { return MakeFile(path, std::string(2000, 'c')); }
  static std::wstring MakeFile(const std::wstring& path, const std::string& content) {
    std::wstring folder(ParentPart(path));
    static_cast<void>(CreateFolderChain(&folder, false));
    EXPECT_TRUE(test::WriteTestFile(path, content));
    return path;
  }

  std::int32_t Counter(std::size_t index) const {
    return scan_.Counters()[index];
  }

  // Unique to the run, so that no file of the system's own folders can match it.
  const std::string threat_ = "noxwatch process scan test " + std::to_string(sys::TickCount()) + std::string(2000, 't');
  test::TempFolder folder_{test::RemovableTestRoot()};
  test::ScanHarness scan_;
  ProcessScanner scanner_{scan_.context, scan_.file_check};
};

TEST_F(FolderSweepTest, FilesTwoLevelsDeepAreCheckedAndDeeperOnesAreNot) {
  for (const std::wstring& given : {folder_ / L"plain", folder_ / L"slash\\"}) {
    const std::wstring beside = MakeThreat(given + L"\\a.dat");
    const std::wstring below = MakeThreat(given + L"\\sub\\b.dat");
    const std::wstring deeper = MakeThreat(given + L"\\sub\\deeper\\c.dat");
    std::wstring folder = given;

    EXPECT_EQ(scanner_.SweepFolder(&folder), kOk);

    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_FALSE(sys::PathExists(beside));
    EXPECT_FALSE(sys::PathExists(below));
    EXPECT_TRUE(sys::PathExists(deeper));
  }
  EXPECT_EQ(Counter(kCounterDeleted), 4);
}

TEST_F(FolderSweepTest, CheckFilesInFolderChecksOnlyTheFolderItself) {
  MakeClean(folder_ / L"a.bin");
  MakeClean(folder_ / L"b.bin");
  MakeClean(folder_ / L"sub\\c.bin");
  for (const std::wstring& given : {folder_.path(), folder_.path() + L"\\"}) {
    std::wstring folder = given;
    EXPECT_EQ(scanner_.CheckFilesInFolder(&folder), kOk);
    EXPECT_EQ(folder, folder_.path() + L"\\");
  }
  EXPECT_EQ(Counter(kCounterScanned), 4);
}

TEST_F(FolderSweepTest, EmptyFolderGivesOkAndMissingFolderFails) {
  std::wstring empty = folder_.path();
  EXPECT_EQ(scanner_.SweepFolder(&empty), kOk);
  EXPECT_EQ(scanner_.CheckFilesInFolder(&empty), kOk);
  std::wstring missing = folder_ / L"missing";
  EXPECT_EQ(scanner_.SweepFolder(&missing), kFail);
  EXPECT_EQ(scanner_.CheckFilesInFolder(&missing), kFail);
  EXPECT_EQ(Counter(kCounterScanned), 0);
}

// Only the folder beside the program holds its backups; a folder of that name elsewhere may
// hold anything.
TEST_F(FolderSweepTest, ProgramsBackupFolderIsSkippedButOtherBackFilesFoldersAreNot) {
  std::wstring backup;
  ASSERT_EQ(GetBackupFolder(&backup), kOk);
  const std::wstring unique = L"noxsweep" + std::to_wstring(sys::TickCount()) + L".dat";
  const std::wstring backed_up = MakeThreat(JoinPath(backup, unique));
  const std::wstring beside_program = MakeThreat(JoinPath(ParentPart(backup), unique));
  const std::wstring elsewhere = MakeThreat(folder_ / L"BackFiles\\x.dat");

  std::wstring program_folder(ParentPart(backup));
  static_cast<void>(scanner_.SweepFolder(&program_folder));
  std::wstring folder = folder_.path();
  EXPECT_EQ(scanner_.SweepFolder(&folder), kOk);

  EXPECT_TRUE(sys::PathExists(backed_up));
  std::vector<std::wstring> removed;
  for (const RemovalRecord& r : scan_.Removals()) removed.push_back(r.path);
  EXPECT_EQ(removed, (std::vector<std::wstring>{beside_program, elsewhere}));
  static_cast<void>(sys::RemoveFile(backed_up));
  static_cast<void>(sys::RemoveFile(beside_program));
}

TEST_F(FolderSweepTest, StopRequestEndsBothWalksAtOnce) {
  const std::wstring beside = MakeThreat(folder_ / L"a.dat");
  const std::wstring below = MakeThreat(folder_ / L"sub\\b.dat");
  scan_.stop = true;
  std::wstring folder = folder_.path();
  EXPECT_EQ(scanner_.SweepFolder(&folder), kFail);
  EXPECT_EQ(scanner_.CheckFilesInFolder(&folder), kFail);
  EXPECT_TRUE(sys::PathExists(beside));
  EXPECT_TRUE(sys::PathExists(below));
  EXPECT_EQ(Counter(kCounterScanned), 0);
}

// Real processes: copies of the sleeper under names of the test's own, ended afterwards.
class ProcessScanTest : public FolderSweepTest {
 protected:
  void TearDown() override {
    sleepers_.EndAll();
    FolderSweepTest::TearDown();
  }

  // Starts a copy of the sleeper at `path`, with `tail` appended to its file; true once it runs.
  bool Start(const std::wstring& path, const std::string& tail = {}) { return sleepers_.Start(path, tail) != 0; }

  std::wstring Unique(const wchar_t* name) const { return name + std::to_wstring(sys::TickCount()) + L".exe"; }

  test::Sleepers sleepers_;
};

// A read-only scan counts what it finds without removing it, so each walk shows.
TEST_F(ProcessScanTest, EachProgramFolderIsSweptOncePerScan) {
  const std::wstring beside = MakeThreat(folder_ / L"beside.dat");
  const std::wstring below = MakeThreat(folder_ / L"sub\\below.dat");
  const std::wstring deeper = MakeThreat(folder_ / L"sub\\deeper\\not.dat");
  ASSERT_TRUE(Start(folder_ / Unique(L"noxscanone")));
  ASSERT_TRUE(Start(folder_ / Unique(L"noxscantwo")));

  scan_.read_only = true;
  EXPECT_EQ(scanner_.ScanProcesses(), kOk);
  EXPECT_EQ(Counter(kCounterFound), 2);
  EXPECT_EQ(scanner_.ScanProcesses(), kOk);
  EXPECT_EQ(Counter(kCounterFound), 4);

  scan_.read_only = false;
  EXPECT_EQ(scanner_.ScanProcesses(), kOk);
  EXPECT_FALSE(sys::PathExists(beside));
  EXPECT_FALSE(sys::PathExists(below));
  EXPECT_TRUE(sys::PathExists(deeper));
}

TEST_F(ProcessScanTest, RunningImageThatIsAThreatIsChecked) {
  // Unique content, so that the sleeper beside the tests, which a sweep may also see, differs.
  const std::wstring path = folder_ / Unique(L"noxscanself");
  ASSERT_TRUE(Start(path, threat_));
  const std::string image = test::ReadTestFile(path);
  scan_.detector.AddCrc(
      Crc32(0, reinterpret_cast<const std::uint8_t*>(image.data()), static_cast<std::int32_t>(image.size())));
  scan_.read_only = true;

  EXPECT_EQ(scanner_.ScanProcesses(), kOk);

  // The image is found as itself and once more by the sweep of its folder.
  EXPECT_EQ(Counter(kCounterFound), 2);
}

TEST_F(ProcessScanTest, StopRequestChecksNothing) {
  const std::wstring beside = MakeThreat(folder_ / L"beside.dat");
  ASSERT_TRUE(Start(folder_ / Unique(L"noxscanstop")));
  scan_.stop = true;
  static_cast<void>(scanner_.ScanProcesses());
  EXPECT_TRUE(sys::PathExists(beside));
  EXPECT_EQ(Counter(kCounterScanned), 0);
}

// On Linux a program outside every drive belongs to the host system, whose folders are never
// walked. Windows and Wine have no such place.
TEST_F(ProcessScanTest, ProgramOutsideEveryDriveIsNotWalked) {
  test::TempFolder host;
  if (sys::IsOnListedDrive(host.path())) GTEST_SKIP() << "the temporary folder is on a drive here";
  const std::wstring beside = MakeThreat(host / L"beside.dat");
  ASSERT_TRUE(Start(host / Unique(L"noxscanhost")));

  EXPECT_EQ(scanner_.ScanProcesses(), kOk);

  EXPECT_TRUE(sys::PathExists(beside));
  EXPECT_TRUE(scan_.Removals().empty());
}

}  // namespace
}  // namespace nox
