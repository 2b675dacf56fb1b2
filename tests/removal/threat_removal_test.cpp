// The removal of paths named for removal, on the removable test drive, with the process's log
// opened in a folder of its own: what is counted, logged, listed for the report and
// remembered as known-bad, and what a folder removal leaves behind. The removals of found
// files are tested through their checks (file check, sweep, companions).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "removal/threat_removal.h"

#include "detect/fingerprints.h"
#include "fs/file_fingerprints.h"
#include "fs/file_verdicts.h"
#include "fs/verbatim_path.h"
#include "log/logger.h"
#include "removal/immunisation.h"
#include "removal/process_termination.h"
#include "scan/scan_engine.h"
#include "support/locked_file.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/processes.h"
#include "sys/program_start.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

std::uint32_t CrcOf(const std::string& text) {
  return Crc32(0, reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int32_t>(text.size()));
}

class ThreatRemovalTest : public testing::Test {
 protected:
  void SetUp() override { scan_.log.Open(log_path_); }
  void TearDown() override { static_cast<void>(scan_.log.Close()); }

  ScanCounters Counters() const { return scan_.Counters(); }
  Status Remove(const std::wstring& path, ThreatKind kind) { return scan_.removal.Remove({path, kind, Occasion::kNamed}); }
  std::string Log() const { return test::ReadTestFile(log_path_); }
  std::wstring MakeFile(const std::wstring& name, const std::string& content = "worm") {
    const std::wstring path = folder_ / name;
    EXPECT_TRUE(test::WriteTestFile(path, content));
    return path;
  }

  // Expects `path` (a known path, kind 2) counted, logged and reported as left for the next
  // start, and nothing deleted.
  void ExpectDeferredOnly(const std::wstring& path) {
    const ScanCounters counters = Counters();
    EXPECT_EQ(counters[kCounterDeferred], 1);
    EXPECT_EQ(counters[kCounterDeleted], 0);
    const std::string log = Log();
    EXPECT_NE(log.find(sys::WideToAnsi(path) + ",," + sys::WideToAnsi(kRemovalDeferred) + ",,2,,"), std::string::npos)
        << log;
    const std::vector<RemovalRecord> removals = scan_.Removals();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].status, RemovalStatus::kDeferred);
  }

  test::TempFolder log_folder_;
  std::wstring log_path_ = log_folder_ / kLogFileName;
  test::TempFolder folder_{test::RemovableTestRoot()};
  test::ScanHarness scan_;
};

TEST_F(ThreatRemovalTest, FolderOrMissingPathIsRefusedUncounted) {
  ASSERT_EQ(sys::MakeDirectory(folder_ / L"dir"), kOk);
  for (const std::wstring& path : {folder_ / L"dir", folder_ / L"missing.exe"}) {
    EXPECT_EQ(Remove(path, kKindKnownPath), kFail);
  }
  EXPECT_TRUE(sys::IsDirectoryPath(folder_ / L"dir"));
  EXPECT_EQ(Counters(), ScanCounters{});
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(scan_.Removals().empty());
}

TEST_F(ThreatRemovalTest, RemovalIsCountedLoggedAndListed) {
  const std::string content = "[autorun]\r\nopen=worm.exe\r\n";
  const std::wstring path = MakeFile(L"autorun.inf", content);
  const std::uint32_t crc = CrcOf(content);
  std::wstring md5;
  ASSERT_EQ(Md5TextOfFile(path.c_str(), &md5, kFingerprintLimit, 0), kOk);
  const std::wstring& md5_text = md5;

  EXPECT_EQ(Remove(path, kKindKnownPath), kOk);

  EXPECT_FALSE(sys::PathExists(path));
  const ScanCounters counters = Counters();
  EXPECT_EQ(counters[kCounterScanned], 1);
  EXPECT_EQ(counters[kCounterFound], 1);
  EXPECT_EQ(counters[kCounterDeleted], 1);
  EXPECT_EQ(counters[kCounterDeferred], 0);
  const std::string log = Log();
  EXPECT_NE(log.find(sys::WideToAnsi(path) + ",," + sys::WideToAnsi(kRemovalDeleted) + ",,2,," +
                     sys::WideToAnsi(md5_text) + ",," + std::to_string(crc) + "\r\n"),
            std::string::npos)
      << log;
  const std::vector<RemovalRecord> removals = scan_.Removals();
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].path, path);
  EXPECT_EQ(removals[0].kind, kKindKnownPath);
  EXPECT_EQ(removals[0].status, RemovalStatus::kDeleted);
  EXPECT_EQ(removals[0].md5, md5_text);
  EXPECT_EQ(removals[0].crc32, crc);
  EXPECT_TRUE(scan_.detector.crc_set().empty());  // only autorun removals teach the set
}

// Through the controller's own removal service, which lists into the controller's report.
TEST_F(ThreatRemovalTest, EveryRequestStartsWithNoRemovals) {
  ScanEngine engine(ChangeMode::kMake, std::make_shared<ZLogger>());
  EXPECT_EQ(engine.DeleteThreatFile(MakeFile(L"earlier.exe"), kKindKnownPath), kOk);
  ASSERT_EQ(engine.GetRemovals().size(), 1u);

  std::thread worker([&] { engine.RunWorker(); });
  ASSERT_EQ(engine.StartRequest(99), kOk);  // a mode that runs nothing
  for (int i = 0; i < 600 && engine.IsBusy(); ++i) sys::SleepMilliseconds(50);
  EXPECT_FALSE(engine.IsBusy());
  EXPECT_TRUE(engine.GetRemovals().empty());
  engine.StopWorker();
  worker.join();
}

TEST_F(ThreatRemovalTest, SilentRemovalDeletesButReportsFailure) {
  const std::wstring path = MakeFile(L"shortcut.lnk");
  EXPECT_EQ(Remove(path, kKindSilent), kFail);
  EXPECT_FALSE(sys::PathExists(path));
  EXPECT_EQ(Counters(), ScanCounters{});
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(scan_.Removals().empty());
}

TEST_F(ThreatRemovalTest, AutorunKindRemembersEachCrcOnce) {
  const std::string content = "[autorun]\r\nshell\\open\\command=x.exe\r\n";
  const std::uint32_t crc = CrcOf(content);
  ASSERT_EQ(sys::MakeDirectory(folder_ / L"second"), kOk);
  EXPECT_EQ(Remove(MakeFile(L"autorun.inf", content), kKindAutorun), kOk);
  EXPECT_EQ(Remove(MakeFile(L"second\\autorun.inf", content), kKindAutorun), kOk);
  EXPECT_EQ(Remove(MakeFile(L"other.inf", "other"), kKindAutorun), kOk);

  const std::uint32_t other = CrcOf("other");
  const std::vector<std::uint32_t> expected = crc < other ? std::vector{crc, other} : std::vector{other, crc};
  EXPECT_EQ(scan_.detector.crc_set(), expected);
  EXPECT_TRUE(scan_.detector.ContainsCrc(crc));
  EXPECT_EQ(Counters()[kCounterDeleted], 3);
}

TEST_F(ThreatRemovalTest, LockedFileIsDeferredCountedAndLogged) {
  const std::wstring path = MakeFile(L"locked.dat");
  test::ScopedLockedFile locked(path);
  ASSERT_TRUE(locked.locked());

  EXPECT_EQ(Remove(path, kKindKnownPath), kFail);

  locked.Release();
  EXPECT_EQ(Counters()[kCounterScanned], 1);
  EXPECT_EQ(Counters()[kCounterFound], 1);
  ExpectDeferredOnly(path);
}

TEST_F(ThreatRemovalTest, FileWhoseOwnRightsDenyItsOpenIsDeferredCountedAndLogged) {
  // The fault seam denies the file's own open, as an ACL that keeps this process out would.
  const std::wstring path = MakeFile(L"denied.dat");
  {
    // Found with its fingerprints read already, so that the removal's open is the first one
    // denied; the log's own opens that follow are not.
    const Fingerprints prints = FingerprintsOfFile(path);
    sys::ScopedFault denied(sys::FaultOp::kOpenFile, 1, false, win32_error::kAccessDenied);
    EXPECT_EQ(scan_.removal.Remove({path, kKindKnownPath, Occasion::kFound, &prints}), kFail);
  }
  EXPECT_TRUE(sys::PathExists(path));
  EXPECT_EQ(Counters()[kCounterFound], 1);
  ExpectDeferredOnly(path);
}

TEST_F(ThreatRemovalTest, ThreatOnAWriteProtectedMediumIsFoundAndListedAsSuchButNotLogged) {
  // The fault seam plays a medium that refuses every change, the first one tried included.
  const struct {
    const char* what;
    Occasion occasion;
    ThreatKind kind;
  } cases[] = {{"named", Occasion::kNamed, kKindAutorun}, {"found", Occasion::kFound, kKindCompanion}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScanHarness scan;
    scan.log.Open(log_path_);
    const std::wstring path = MakeFile(L"autorun.inf", "[autorun]\r\nopen=worm.exe\r\n");
    {
      sys::ScopedFault read_only(sys::FaultOp::kSetAttributes, 1, false, win32_error::kWriteProtect);
      EXPECT_EQ(scan.removal.Remove({path, c.kind, c.occasion}), kFail);
    }
    EXPECT_TRUE(sys::PathExists(path));
    const ScanCounters counters = scan.Counters();
    EXPECT_EQ(counters[kCounterFound], 1);
    EXPECT_EQ(counters[kCounterDeleted], 0);
    EXPECT_EQ(counters[kCounterDeferred], 0);
    EXPECT_EQ(Log(), "");
    const std::vector<RemovalRecord> removals = scan.Removals();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].path, path);
    EXPECT_EQ(removals[0].status, RemovalStatus::kWriteProtected);
    EXPECT_TRUE(removals[0].backup.empty());
  }
}

// A program of `size` bytes that holds only its first bytes: the rest is a hole where the
// file system keeps holes, so that no test writes gigabytes.
std::wstring MakeSparseProgram(const std::wstring& path, std::uint64_t size) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kWrite, sys::kShareNone, sys::FileDisposition::kCreateNew);
  const char last = 0;
  EXPECT_TRUE(file.IsOpen() && Succeeded(file.Write("MZ fake folder", 14)) && Succeeded(file.Seek(size - 1)) &&
              Succeeded(file.Write(&last, 1)));
  return path;
}

TEST_F(ThreatRemovalTest, AFileFoundByFormAndFarLargerThanAWormIsReportedNotRemoved) {
  const struct {
    const char* what;
    ThreatKind kind;
    std::uint64_t size;
    bool removed;
  } cases[] = {
      {"heuristic at the limit", kKindCompanion, kLargestFormFoundFile, true},
      {"heuristic beyond the limit", kKindCompanion, kLargestFormFoundFile + 1, false},
      {"heuristic of gigabytes", kKindFolderIcon, 8ull << 30, false},
      {"signature match beyond the limit", kKindCrc, kLargestFormFoundFile + 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScanHarness scan;
    scan.log.Open(log_path_);
    const std::wstring path = MakeSparseProgram(folder_ / L"Photos.exe", c.size);
    EXPECT_EQ(scan.removal.Remove({path, c.kind, Occasion::kFound}), c.removed ? kOk : kFail);
    EXPECT_NE(sys::PathExists(path), c.removed);
    const ScanCounters counters = scan.Counters();
    EXPECT_EQ(counters[kCounterFound], 1);
    EXPECT_EQ(counters[kCounterDeleted], c.removed ? 1 : 0);
    const std::vector<RemovalRecord> removals = scan.Removals();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].status, c.removed ? RemovalStatus::kDeleted : RemovalStatus::kTooLarge);
    // Left as it was: no backup to fill the disk, no log line of a removal.
    EXPECT_EQ(removals[0].backup.empty(), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(Log(), "");
      EXPECT_EQ(sys::GetAttributes(path) & sys::kAttrReadOnly, 0u);
    }
    static_cast<void>(sys::RemoveFile(path));
  }
  // A dry run foresees the same, and plans no deletion.
  test::ScanHarness dry(ChangeMode::kPlan);
  const std::wstring path = MakeSparseProgram(folder_ / L"Music.exe", kLargestFormFoundFile + 1);
  EXPECT_EQ(dry.removal.Remove({path, kKindCompanion, Occasion::kFound}), kFail);
  EXPECT_TRUE(dry.changes->Actions().empty());
  EXPECT_EQ(dry.Counters()[kCounterDeleted], 0);
}

TEST_F(ThreatRemovalTest, TreeFilesGoThroughDeleteFileAndDeeperFoldersFirst) {
  const std::wstring a = folder_ / L"a";
  ASSERT_EQ(sys::MakeDirectory(a), kOk);
  ASSERT_EQ(sys::MakeDirectory(a + L"\\b"), kOk);
  const std::wstring c = MakeFile(L"a\\b\\c.txt");

  {
    // The second folder removal fails: it can only be a's when b went first.
    sys::ScopedFault fault(sys::FaultOp::kRemoveDirectory, 2, false, win32_error::kSharingViolation);
    EXPECT_EQ(scan_.removal.RemoveTree(a, kKindKnownPath), kOk);
  }
  EXPECT_FALSE(sys::PathExists(c));
  EXPECT_FALSE(sys::PathExists(a + L"\\b"));
  EXPECT_TRUE(sys::IsDirectoryPath(a));
  EXPECT_EQ(Counters()[kCounterDeleted], 1);
  EXPECT_NE(Log().find(sys::WideToAnsi(c) + ",,"), std::string::npos);
  ASSERT_EQ(scan_.Removals().size(), 1u);
  EXPECT_EQ(scan_.Removals()[0].path, c);

  // Folders are neither counted nor logged.
  EXPECT_EQ(scan_.removal.RemoveTree(a, kKindKnownPath), kOk);
  EXPECT_FALSE(sys::PathExists(a));
  EXPECT_EQ(Counters()[kCounterDeleted], 1);
}

// A dry run's removals (which the end-to-end dry run has no known path or locked file for):
// counted as a real run counts them, planned in order, and nothing removed, logged or listed.
TEST_F(ThreatRemovalTest, DryRunPlansTreesAndLockedFilesAndTouchesNothing) {
  test::ScanHarness dry(ChangeMode::kPlan);
  const std::wstring a = folder_ / L"a";
  ASSERT_EQ(sys::MakeDirectory(a), kOk);
  ASSERT_EQ(sys::MakeDirectory(a + L"\\b"), kOk);
  const std::wstring c = MakeFile(L"a\\b\\c.txt");
  const std::wstring locked_path = MakeFile(L"locked.dat");
  EXPECT_EQ(dry.removal.RemoveTree(a, kKindKnownPath), kOk);
  {
    // Held by another program without sharing, as the removal's open finds it: a delete that
    // fails only once the file is open is not foreseen.
    sys::ScopedFault held(sys::FaultOp::kOpenFile, 1, true, win32_error::kSharingViolation);
    EXPECT_EQ(dry.removal.Remove({locked_path, kKindKnownPath, Occasion::kNamed}), kFail);
  }
  EXPECT_EQ(dry.removal.Remove({c, kKindKnownPath, Occasion::kNamed}), kFail) << "planned already: gone for the rest of the run";

  EXPECT_TRUE(sys::PathExists(c));
  EXPECT_TRUE(sys::PathExists(locked_path));
  const ScanCounters counters = dry.Counters();
  EXPECT_EQ(counters[kCounterScanned], 2);
  EXPECT_EQ(counters[kCounterDeleted], 1);
  EXPECT_EQ(counters[kCounterDeferred], 1);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(dry.Removals().empty());
  std::vector<std::pair<std::string, std::wstring>> planned;
  for (const PlannedAction& action : dry.changes->Actions()) planned.emplace_back(PlannedActionName(action.type), action.path);
  const std::vector<std::pair<std::string, std::wstring>> expected = {
      {"delete", c}, {"delete", a + L"\\b"}, {"delete", a}, {"schedule", locked_path}};
  EXPECT_EQ(planned, expected);
}

TEST_F(ThreatRemovalTest, NonFolderTreeIsRefusedAndKept) {
  const std::wstring file = MakeFile(L"file.exe");
  EXPECT_EQ(scan_.removal.RemoveTree(file, kKindKnownPath), kFail);
  EXPECT_EQ(scan_.removal.RemoveTree(folder_ / L"missing", kKindKnownPath), kFail);
  EXPECT_TRUE(sys::PathExists(file));
  EXPECT_EQ(Counters(), ScanCounters{});
}

// A running copy of the sleeper program built beside the tests. The services end only
// processes of PE images, so this runs where the sleeper is one (the Windows build).
class RunningImageTest : public ThreatRemovalTest {
 protected:
  void SetUp() override {
    ThreatRemovalTest::SetUp();
    std::wstring program;
    ASSERT_EQ(sys::GetProgramPath(&program), kOk);
    const std::wstring sleeper = JoinPath(ParentPart(program), L"" NOX_TEST_SLEEPER_NAME);
    if (!IsPeImage(sleeper)) GTEST_SKIP() << "the sleeper is no PE image here";
    path_ = folder_ / (L"noxrunning" + std::to_wstring(sys::TickCount()) + L".exe");
    ASSERT_EQ(sys::CopyFileTo(sleeper, path_, true), kOk);
    ASSERT_EQ(sys::StartProgram(path_, {}, false), kOk);
    ASSERT_TRUE(WaitFor([&] { return FindProcessByPath(path_) != 0; }));
  }
  void TearDown() override {
    if (!path_.empty()) {
      WaitFor([&] {
        const std::uint32_t id = FindProcessByPath(path_);
        if (id != 0) static_cast<void>(sys::EndProcessIfImage(id, path_));
        return id == 0;
      });
    }
    ThreatRemovalTest::TearDown();
  }

  // Polls for up to a minute: processes end on their own schedule, and this is no speed test.
  template <typename Predicate>
  static bool WaitFor(Predicate done) {
    for (int i = 0; i < 600 && !done(); ++i) sys::SleepMilliseconds(100);
    return done();
  }

  std::wstring path_;
};

TEST_F(RunningImageTest, ProcessIsEndedBeforeTheDelete) {
  EXPECT_EQ(Remove(path_, kKindKnownPath), kOk);
  EXPECT_EQ(FindProcessByPath(path_), 0u);
  EXPECT_FALSE(sys::PathExists(path_));
}

TEST_F(RunningImageTest, KeepProcessesKindLeavesItRunning) {
  static_cast<void>(Remove(path_, kKindKeepProcesses));
  EXPECT_NE(FindProcessByPath(path_), 0u);
  EXPECT_EQ(Counters()[kCounterFound], 1);
}

// Names that would change a command line built from them; the tree also holds a "con"
// folder with content, which the listing does not enter. tree_removal_test.cpp runs this
// test under strace to show that no program is started.
TEST_F(ThreatRemovalTest, ShellMetacharacterTreeIsRemovedWhole) {
  const std::wstring root = folder_ / L"& x";
  const std::wstring deep = root + L"\\%PATH%\\^& calc\\a;b'$(id)";
  std::wstring chain = deep;
  ASSERT_TRUE(Succeeded(CreateFolderChain(&chain, false)));
  const std::wstring con = VerbatimPath(deep + L"\\con");
  ASSERT_EQ(sys::MakeDirectory(con), kOk);
  ASSERT_EQ(sys::MakeDirectory(con + L"\\inner & more"), kOk);
  ASSERT_TRUE(test::WriteTestFile(con + L"\\inner & more\\%COMSPEC%.txt", "x"));
  ASSERT_TRUE(test::WriteTestFile(con + L"\\^&.txt", "x"));
  MakeFile(L"& x\\%PATH%\\run & del.txt");
  MakeFile(L"keep.txt");

  EXPECT_EQ(scan_.removal.RemoveTree(root, kKindKnownPath), kOk);

  EXPECT_FALSE(sys::PathExists(root));
  EXPECT_TRUE(sys::PathExists(folder_ / L"keep.txt"));
  EXPECT_EQ(Counters()[kCounterDeleted], 1);  // the one file outside "con"
}

}  // namespace
}  // namespace nox
