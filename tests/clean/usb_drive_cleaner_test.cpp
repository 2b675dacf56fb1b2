// The root sweep, the deep walk and the folder checks on real folders of the removable test
// drive. A test folder stands in for a drive root; the drive type is the one the test hands
// over, which is all the sweep and the walk go by.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "clean/companion_checks.h"
#include "clean/disinfection_fixture.h"
#include "clean/usb_drive_cleaner.h"
#include "sys/codepage.h"
#include "sys/dir_list.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox::test {
namespace {

constexpr sys::DriveType kRemovable = sys::DriveType::kRemovable;
constexpr sys::DriveType kFixed = sys::DriveType::kFixed;

// Well inside the file check's size window.
const std::string kThreat(2048, 't');

using UsbDriveCleanerTest = DisinfectionTest;

TEST_F(UsbDriveCleanerTest, EmptyListsAreRefused) {
  EXPECT_EQ(cleaner_.SweepRoots({}), kFail);
  EXPECT_EQ(cleaner_.ScanDrives({}), kFail);
  EXPECT_EQ(Counter(kCounterImmunised), 0);
}

TEST_F(UsbDriveCleanerTest, SweepRemovesWhatEachDriveTypeCallsFor) {
  const struct {
    const char* what;
    sys::DriveType type;
    bool read_only;
    bool autorun_becomes_folder;  // deleted and immunised; else deleted (fixed) or kept
    bool open_target_kept;
    bool recycled_kept;
    std::int32_t found;
  } kCases[] = {
      {"removable", kRemovable, false, true, true, false, 2},
      {"removable, read-only scan", kRemovable, true, true, true, true, 2},
      {"fixed", kFixed, false, false, false, true, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder root{RemovableTestRoot()};
    const std::wstring folder_name(FileNamePart(root.path()));
    ASSERT_TRUE(WriteTestFile(root / L"AUTORUN.INF", "[AutoRun]\r\nshell\\open\\command=" +
                                                         sys::WideToUtf8(folder_name) + "\\other.exe\r\nopen=" +
                                                         sys::WideToUtf8(folder_name) + "\\worm.exe\r\n"));
    ASSERT_TRUE(WriteTestFile(root / L"worm.exe", ProgramImage()));
    ASSERT_TRUE(WriteTestFile(root / L"other.exe", ProgramImage()));
    ASSERT_TRUE(WriteTestFile(root / L"recycled.EXE", "not even a program"));
    // A hidden top-level folder: its twin executable goes, and it shows again on either type.
    ASSERT_EQ(sys::MakeDirectory(root / L"photos"), kOk);
    ASSERT_EQ(sys::SetAttributes(root / L"photos", sys::kAttrHidden | sys::kAttrSystem), kOk);
    ASSERT_TRUE(WriteTestFile(root / L"photos.exe", ProgramImage()));
    ScanHarness scan;
    scan.log.Open(log_path_);
    UsbDriveCleaner cleaner(scan.context, scan.file_check);
    scan.read_only = c.read_only;

    EXPECT_EQ(cleaner.SweepRoots({{root.path() + L"\\", c.type}}), kOk);

    const ScanCounters counters = scan.Counters();
    if (c.autorun_becomes_folder) {
      EXPECT_TRUE(sys::IsDirectoryPath(root / L"autorun.inf"));
      EXPECT_EQ(counters[kCounterImmunised], 1);
    } else {
      EXPECT_FALSE(sys::PathExists(root / L"autorun.inf"));
      EXPECT_EQ(counters[kCounterImmunised], 0);
    }
    EXPECT_EQ(sys::PathExists(root / L"worm.exe"), c.open_target_kept);
    EXPECT_TRUE(sys::PathExists(root / L"other.exe"));  // the later key is never read
    EXPECT_EQ(sys::PathExists(root / L"recycled.EXE"), c.recycled_kept);
    EXPECT_EQ(Log().find(sys::WideToUtf8(root / L"recycled.EXE")) != std::string::npos, !c.recycled_kept) << Log();
    EXPECT_FALSE(sys::PathExists(root / L"photos.exe"));
    EXPECT_FALSE(IsHidden(root / L"photos"));
    EXPECT_EQ(counters[kCounterFound], c.found + 1);  // with photos.exe
    EXPECT_EQ(counters[kCounterHeuristic], 1);
    EXPECT_EQ(counters[kCounterRepaired], 1);
  }
}

TEST_F(UsbDriveCleanerTest, AutorunFolderOnARemovableRootIsLeftAlone) {
  MakeFolder(L"autorun.inf");
  MakeFile(L"autorun.inf\\keep.txt", "mine");

  EXPECT_EQ(cleaner_.SweepRoots({{Root(), kRemovable}}), kOk);

  EXPECT_EQ(ReadTestFile(root_ / L"autorun.inf\\keep.txt"), "mine");
  EXPECT_EQ(Counter(kCounterImmunised), 0);
  EXPECT_EQ(Counter(kCounterFound), 0);
}

TEST_F(UsbDriveCleanerTest, WalkShowsHiddenDocumentsOnRemovableDrivesOnlyAndLeavesTopFilesToTheSweep) {
  const std::uint32_t kHiddenSystem = sys::kAttrHidden | sys::kAttrSystem;
  for (const sys::DriveType type : {kRemovable, kFixed}) {
    SCOPED_TRACE(static_cast<int>(type));
    TempFolder root{RemovableTestRoot()};
    const auto make = [&](const std::wstring& relative, const std::string& content, std::uint32_t attributes) {
      ASSERT_TRUE(WriteTestFile(root / relative, content));
      if (attributes != 0) {
        ASSERT_EQ(sys::SetAttributes(root / relative, attributes), kOk);
      }
    };
    ASSERT_EQ(sys::MakeDirectory(root / L"sub"), kOk);
    ASSERT_EQ(sys::MakeDirectory(root / L"sub\\deeper"), kOk);
    ASSERT_EQ(sys::SetAttributes(root / L"sub\\deeper", kHiddenSystem), kOk);
    make(L"sub\\report.doc", "words", kHiddenSystem);
    make(L"sub\\notes.md", "notes", sys::kAttrHidden);
    make(L"sub\\a.doc.lnk", "link", sys::kAttrHidden);
    make(L"top.txt", "top", sys::kAttrHidden);
    make(L"top-threat.bin", kThreat, 0);
    make(L"sub\\deeper\\threat.bin", kThreat, 0);
    ScanHarness scan;
    scan.log.Open(log_path_);
    scan.detector.AddCrc(CrcOfText(kThreat));
    UsbDriveCleaner cleaner(scan.context, scan.file_check);

    EXPECT_EQ(cleaner.WalkFolder(root.path() + L"\\", type), kOk);

    const bool shown = type == kRemovable;
    EXPECT_NE(IsHidden(root / L"sub\\deeper"), shown);
    EXPECT_NE(IsHidden(root / L"sub\\report.doc"), shown);
    EXPECT_NE(IsHidden(root / L"sub\\a.doc.lnk"), shown);
    EXPECT_NE(IsHidden(root / L"top.txt"), shown);
    EXPECT_TRUE(IsHidden(root / L"sub\\notes.md"));
    EXPECT_TRUE(sys::PathExists(root / L"top-threat.bin"));
    EXPECT_FALSE(sys::PathExists(root / L"sub\\deeper\\threat.bin"));
    const ScanCounters counters = scan.Counters();
    EXPECT_EQ(counters[kCounterRepaired], shown ? 4 : 0);
    EXPECT_EQ(counters[kCounterFound], 1);
  }
}

// Names that plain paths turn into devices or trim, folders of such names, and paths of 260
// characters and more are checked and removed like any other entry: at the top level by the
// sweep, below it by the walk. What the log and the report show is the plain path where that
// names the file alone, else its \\?\ form.
TEST_F(UsbDriveCleanerTest, NamesPlainPathsCannotReachAreCheckedAndRemoved) {
  scan_.detector.AddCrc(CrcOfText(kThreat));
  std::wstring deep = L"deep";
  while ((root_ / deep).size() < kMaxPath) deep += L"\\" + std::wstring(60, L'd');
  MakeFolder(L"sub");
  MakeFolder(L"dir.");
  MakeFolder(L"sub\\aux");
  MakeFolders(deep);
  std::vector<std::wstring> threats;
  for (const wchar_t* name : {L"aux.exe", L"com1", L"nul.txt", L"CON", L"dot.", L"space "}) {
    threats.push_back(MakeFile(name, kThreat));
    threats.push_back(MakeFile(std::wstring(L"sub\\") + name, kThreat));
  }
  threats.push_back(MakeFile(L"dir.\\inside.bin", kThreat));
  threats.push_back(MakeFile(L"sub\\aux\\inside.bin", kThreat));
  threats.push_back(MakeFile(deep + L"\\threat.bin", kThreat));
  const std::wstring plain = MakeFile(L"sub\\plain.bin", kThreat);
  const std::wstring hidden = MakeFile(L"sub\\notes.txt ", "words", sys::kAttrHidden);

  EXPECT_EQ(cleaner_.SweepRoots({{Root(), kFixed}}), kOk);
  EXPECT_EQ(cleaner_.WalkFolder(Root(), kRemovable), kOk);

  for (const std::wstring& threat : threats) {
    EXPECT_FALSE(sys::PathExists(Verbatim(threat))) << sys::WideToUtf8(threat);
  }
  EXPECT_FALSE(sys::PathExists(plain));
  EXPECT_FALSE(IsHidden(Verbatim(hidden)));
  EXPECT_EQ(Counter(kCounterDeleted), static_cast<std::int32_t>(threats.size() + 1));
  std::set<std::wstring> expected{plain};
  for (const std::wstring& threat : threats) expected.insert(Verbatim(threat));
  std::set<std::wstring> reported;
  for (const RemovalRecord& removal : scan_.Removals()) reported.insert(removal.path);
  EXPECT_EQ(reported, expected);
}

// A root that cannot be listed (an empty card-reader slot is not ready) is left out, and the
// drive after it is still swept and immunised.
TEST_F(UsbDriveCleanerTest, SweepSkipsARootThatIsNotReadyAndGoesOn) {
  constexpr std::uint32_t kNotReady = 21;  // ERROR_NOT_READY
  scan_.detector.AddCrc(CrcOfText(kThreat));
  TempFolder slot{RemovableTestRoot()};
  ASSERT_TRUE(WriteTestFile(slot / L"left.bin", kThreat));
  const std::wstring threat = MakeFile(L"threat.bin", kThreat);
  const sys::ScopedFault not_ready(sys::FaultOp::kListDirectory, 1, false, kNotReady);

  EXPECT_EQ(cleaner_.SweepRoots({{slot.path() + L"\\", kRemovable}, {Root(), kRemovable}}), kOk);

  EXPECT_TRUE(sys::PathExists(slot / L"left.bin"));
  EXPECT_FALSE(sys::PathExists(slot / L"autorun.inf"));
  EXPECT_TRUE(sys::IsDirectoryPath(root_ / L"autorun.inf"));
  EXPECT_FALSE(sys::PathExists(threat));
  EXPECT_EQ(Counter(kCounterImmunised), 1);
}

// The quick scan immunises a removable root, then walks it: the immunisation folder stays
// hidden and system and is not counted as repaired, while a folder a worm hid is shown.
TEST_F(UsbDriveCleanerTest, WalkLeavesImmunisationFoldersHidden) {
  const std::uint32_t kHiddenSystem = sys::kAttrHidden | sys::kAttrSystem;
  MakeFolder(L"photos", kHiddenSystem);
  ASSERT_EQ(cleaner_.SweepRoots({{Root(), kRemovable}}), kOk);
  ASSERT_EQ(Counter(kCounterImmunised), 1);

  EXPECT_EQ(cleaner_.WalkFolder(Root(), kRemovable), kOk);

  EXPECT_EQ(sys::GetAttributes(root_ / L"autorun.inf") & kHiddenSystem, kHiddenSystem);
  EXPECT_FALSE(IsHidden(root_ / L"photos"));
  EXPECT_EQ(Counter(kCounterRepaired), 1);
}

// The folder takes its name back as it was listed, case and all.
TEST_F(UsbDriveCleanerTest, WalkUndisguisesHiddenFoldersAndTreatsShellMetacharactersAsNames) {
  MakeFolder(L"Photos" + kFolderDisguise, sys::kAttrHidden);
  const std::wstring odd = L"it's; $HOME `id` & more";
  MakeFolder(odd, sys::kAttrHidden);
  MakeFile(odd + L"\\usp10.dll", ProgramImage());
  MakeFile(odd + L"\\a b;$c.doc", "words", sys::kAttrHidden);
  MakeFile(odd + L".exe", ProgramImage());

  EXPECT_EQ(cleaner_.WalkFolder(Root(), kRemovable), kOk);

  sys::DirectoryListing listing;
  ASSERT_EQ(listing.Open(root_ / L"photos*"), kOk);
  sys::FindData entry;
  ASSERT_TRUE(listing.Next(&entry));
  EXPECT_EQ(entry.name, L"Photos");
  EXPECT_FALSE(listing.Next(&entry));
  EXPECT_FALSE(IsHidden(root_ / odd));
  EXPECT_FALSE(IsHidden(root_ / (odd + L"\\a b;$c.doc")));
  EXPECT_FALSE(sys::PathExists(root_ / (odd + L"\\usp10.dll")));
  EXPECT_FALSE(sys::PathExists(root_ / (odd + L".exe")));
  EXPECT_EQ(Counter(kCounterHeuristic), 2);
}

TEST_F(UsbDriveCleanerTest, FakeFolderExecutablesGoOnlyWhenTheyArePrograms) {
  const struct {
    const char* what;
    std::wstring suffix;
    bool program;
    sys::DriveType type;
    bool removed;
    bool shown;     // the hidden folder shows again
    Status result;  // that of the last candidate, the padded one
  } kCases[] = {
      {".exe on a fixed drive", L".exe", true, kFixed, true, true, kAbsentOrProtected},
      {".scr on a fixed drive", L".scr", true, kFixed, true, true, kAbsentOrProtected},
      {"padded AI_Boy", std::wstring(kDisguiseSpaces, L' ') + L"AI_Boy.exe", true, kFixed, true, true, kOk},
      {"not a program", L".exe", false, kFixed, false, false, kAbsentOrProtected},
      {"removable: the walk shows folders itself", L".exe", true, kRemovable, true, false, kAbsentOrProtected},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::wstring folder = MakeFolder(L"f" + std::to_wstring(++n), sys::kAttrHidden);
    const std::wstring twin =
        MakeFile(L"f" + std::to_wstring(n) + c.suffix, c.program ? ProgramImage() : std::string(4096, 'x'));
    std::wstring path = folder;

    EXPECT_EQ(cleaner_.CheckFakeFolderExecutables(&path, c.type), c.result);

    EXPECT_EQ(path, folder);
    EXPECT_NE(sys::PathExists(twin), c.removed);
    EXPECT_NE(IsHidden(folder), c.shown);
  }
  EXPECT_EQ(Counter(kCounterHeuristic), 4);
  EXPECT_EQ(Counter(kCounterRepaired), 3);
  // No length limit: a folder more than 512 characters deep loses its twin all the same.
  std::wstring deep = L"d";
  while ((root_ / deep).size() <= 512) deep += L"\\" + std::wstring(60, L'd');
  MakeFolders(deep);
  const std::wstring deep_twin = MakeFile(deep + L".exe", ProgramImage());
  std::wstring path = root_ / deep;
  EXPECT_EQ(cleaner_.CheckFakeFolderExecutables(&path, kFixed), kAbsentOrProtected);
  EXPECT_FALSE(sys::PathExists(deep_twin));
}

TEST_F(UsbDriveCleanerTest, CompanionDllsGoUnlessProtectedOrNoPrograms) {
  const struct {
    std::wstring folder;
    std::string content;
    Status result;
  } kCases[] = {
      {L"plain", ProgramImage(), kOk},
      {L"plain2", "MZ but nothing more", kFail},
      {L"program files\\common files", ProgramImage(), kAbsentOrProtected},
      // Paths come as listed, so fragments are compared without regard to case.
      {L"Program Files\\Common Files", ProgramImage(), kAbsentOrProtected},
      {L"missing", "", kAbsentOrProtected},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(sys::WideToUtf8(c.folder));
    TempFolder folder{RemovableTestRoot()};
    std::wstring path = folder.path();
    for (std::wstring rest = c.folder; !rest.empty();) {
      const std::size_t end = std::min(rest.find(L'\\'), rest.size());
      path += L"\\" + rest.substr(0, end);
      rest.erase(0, end < rest.size() ? end + 1 : end);
      if (!c.content.empty()) {
        ASSERT_EQ(sys::MakeDirectory(path), kOk);
      }
    }
    const std::wstring dll = path + L"\\usp10.dll";
    if (!c.content.empty()) {
      ASSERT_TRUE(WriteTestFile(dll, c.content));
    }
    ScanHarness scan;
    scan.log.Open(log_path_);

    EXPECT_EQ(RemoveCompanionExecutable(scan.context, dll), c.result);

    EXPECT_EQ(sys::PathExists(dll), c.result == kFail || (c.result == kAbsentOrProtected && !c.content.empty()));
  }
}

TEST_F(UsbDriveCleanerTest, FolderCompanionsRemoveBothDllsAndARecycleBinDesktopIni) {
  const std::wstring folder = MakeFolder(L"music");
  MakeFile(L"music\\usp10.dll", ProgramImage());
  MakeFile(L"music\\ws2help.dll", ProgramImage());
  const std::string ini = "[.ShellClassInfo]\r\nIconFile=Recycle.exe\r\nIconIndex=0\r\n";
  MakeFile(L"music\\desktop.ini", ini);

  EXPECT_EQ(cleaner_.CheckFolderCompanions(folder), kOk);

  EXPECT_FALSE(sys::PathExists(folder + L"\\usp10.dll"));
  EXPECT_FALSE(sys::PathExists(folder + L"\\ws2help.dll"));
  EXPECT_FALSE(sys::PathExists(folder + L"\\desktop.ini"));
  EXPECT_EQ(Counter(kCounterHeuristic), 3);
  EXPECT_EQ(Counter(kCounterDeleted), 3);
  EXPECT_NE(Log().find(",,5,,"), std::string::npos) << Log();
  EXPECT_NE(Log().find(",," + std::to_string(CrcOfText(ini)) + "\r\n"), std::string::npos) << Log();
  EXPECT_EQ(cleaner_.CheckFolderCompanions(folder), kAbsentOrProtected);
}

TEST_F(UsbDriveCleanerTest, DesktopIniIsRemovedOnlyWithinItsSizeWindow) {
  const std::string marker = "iconfile=recycle.exe";
  const struct {
    std::string content;
    Status result;
  } kCases[] = {
      {marker + std::string(10, ' '), kFail},   // 30 bytes
      {marker + std::string(11, ' '), kOk},     // 31
      {std::string(1003, ';') + marker, kOk},   // 1023
      {std::string(1004, ';') + marker, kFail}, // 1024
      {"[.ShellClassInfo]\r\nIconFile=folder.ico\r\n", kFail},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.content.size());
    const std::wstring path = MakeFile(L"Desktop.ini", c.content);
    EXPECT_EQ(CheckDesktopIni(scan_.context, path), c.result);
    EXPECT_EQ(sys::PathExists(path), c.result != kOk);
  }
}

TEST_F(UsbDriveCleanerTest, UndisguiseFolderTakesTheNameBackOrMovesAside) {
  const std::wstring disguised = MakeFolder(L"x" + kFolderDisguise);
  std::wstring path = disguised;
  EXPECT_EQ(cleaner_.UndisguiseFolder(&path), kOk);
  EXPECT_EQ(path, root_ / L"x");
  EXPECT_TRUE(sys::IsDirectoryPath(root_ / L"x"));
  EXPECT_FALSE(sys::PathExists(disguised));

  // The name is taken: the disguised folder moves to the name with a suffix.
  MakeFolder(L"x" + kFolderDisguise);
  MakeFile(L"x" + kFolderDisguise + L"\\mine.txt", "mine");
  path = disguised;
  EXPECT_EQ(cleaner_.UndisguiseFolder(&path), kFail);
  EXPECT_EQ(path, root_ / L"x");
  EXPECT_FALSE(sys::PathExists(disguised));
  sys::DirectoryListing listing;
  ASSERT_EQ(listing.Open(root_ / L"x_*"), kOk);
  sys::FindData entry;
  ASSERT_TRUE(listing.Next(&entry));
  EXPECT_EQ(ReadTestFile(root_ / (entry.name + L"\\mine.txt")), "mine");

  path = root_ / L"plain.exe";
  EXPECT_EQ(cleaner_.UndisguiseFolder(&path), kFail);
  EXPECT_EQ(path, root_ / L"plain.exe");
}

}  // namespace
}  // namespace nox::test
