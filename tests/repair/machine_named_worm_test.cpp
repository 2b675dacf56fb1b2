// The machine-named worm: its names from the identity number, and its repair in a Windows
// installation. Under Wine that is the prefix's own Windows folder and profile; on Linux an
// installation built on the fixed test drive and named through NOXWATCH_WINDOWS, and without
// one nothing may be created anywhere.
#include "repair/machine_named_worm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/verbatim_path.h"
#include "removal/immunisation.h"
#include "removal/registry_value_deletion.h"
#include "repair/disk_identity.h"
#include "repair/system_repair.h"
#include "support/process_environment.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "support/test_drives.h"
#include "support/test_environment.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/registry.h"
#include "sys/special_folders.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// The Start menu and its Startup folder as Chinese Windows XP names them, relative to the user's
// profile.
constexpr wchar_t kStartMenu[] = L"「开始」菜单";
constexpr wchar_t kStartup[] = L"「开始」菜单\\程序\\启动";
// A bystander beside the worm's values, which the repair has to leave in place.
constexpr wchar_t kOtherRunValue[] = L"noxwatch test keeps this";

std::string Narrow(const std::wstring& text) { return sys::WideToUtf8(text); }

// The names are fixed by the MD5 texts of the number and of each other.
TEST(MachineWormNamesTest, NamesAreSlicesOfTheChainedMd5Texts) {
  // d1 is the MD5 text of the identity. n1, n2 and n3 are six characters of it from offsets 2, 13
  // and 20, and n4 is its first eight; n5, n6 and n7 are the first six of d2, d3 and d4. For
  // "65536", d1 starts 297ce0b3, giving n1 = 7ce0b3 and n4 = 297ce0b3. The empty identity, which a
  // failed disk read yields, has names too.
  const struct {
    const wchar_t* identity;
    MachineWormNames names;
  } kCases[] = {
      {L"",
       {L"d41d8cd98f00b204e9800998ecf8427e", L"74be16979710d4c4e7c6647856088456", L"acf7ef943fdeb3cbfed8dd0d8f584731",
        L"5a8dccb220de5c6775c873ead6ff2e43", L"1d8cd9", L"204e98", L"0998ec", L"d41d8cd9", L"74be16", L"acf7ef",
        L"5a8dcc"}},
      {L"65536",
       {L"297ce0b3c836ae307023d7c2c3a7b1ec", L"f2a4fe673f20c850642740c9404a3e47", L"9f024602bb24aceb685a9b4ec338bdd6",
        L"347df1f33ed8afa671f58c603945a330", L"7ce0b3", L"e30702", L"d7c2c3", L"297ce0b3", L"f2a4fe", L"9f0246",
        L"347df1"}},
  };
  for (const auto& c : kCases) {
    const MachineWormNames n = DeriveMachineWormNames(c.identity);
    const MachineWormNames& e = c.names;
    // All eleven names are compared as one list, so a failure prints the whole chain and shows
    // where it first departs.
    EXPECT_EQ((std::vector{n.d1, n.d2, n.d3, n.d4, n.n1, n.n2, n.n3, n.n4, n.n5, n.n6, n.n7}),
              (std::vector{e.d1, e.d2, e.d3, e.d4, e.n1, e.n2, e.n3, e.n4, e.n5, e.n6, e.n7}))
        << Narrow(c.identity);
  }
}

bool SystemHasWindowsFolder() {
  // Blanks the mapping while this function runs, so the answer concerns the system itself and not
  // an installation built by a test.
  test::ScopedEnvironmentVariable no_mapping("NOXWATCH_WINDOWS", "");
  std::wstring windows;
  return Succeeded(sys::GetWindowsFolder(&windows));
}

void SetRunValue(const std::wstring& name) {
  sys::RegistryKey key;
  ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kRunKey, &key), kOk);
  ASSERT_EQ(key.SetString(name, L"C:\\x\\" + name + L".exe"), kOk);
}

bool HasRunValue(const std::wstring& name) {
  sys::RegistryKey key;
  std::wstring text;
  // A missing key and a missing value both give false; the value is queried only once the key is
  // open.
  return Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kRunKey, false, &key)) &&
         Succeeded(key.QueryString(name, &text));
}

class MachineWormRepairTest : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the folder lookups below find a built installation only through the
    // mapping it sets.
    if (!SystemHasWindowsFolder()) BuildInstallation();
    ASSERT_EQ(sys::GetWindowsFolder(&windows_), kOk);
    ASSERT_EQ(sys::GetSpecialFolder(sys::SpecialFolder::kProfile, &profile_), kOk);
    system_ = JoinPath(windows_, L"system32");
    // Recorded before a test creates shortcuts, so TearDown can tell a Start menu made by the test
    // from one that belongs to the user.
    start_menu_existed_ = sys::PathExists(JoinPath(profile_, kStartMenu));
    // A quick scan elsewhere in the suite may have repaired (and immunised) the same system.
    RemoveWormPaths();
  }

  // The paths made in the system's own Windows folder go again; a built installation goes
  // with its test folder.
  void TearDown() override {
    RemoveWormPaths();
    // Removing the top folder takes the Startup folder and its shortcuts along, which is allowed
    // only when the test created that tree.
    if (!start_menu_existed_) static_cast<void>(scan_.removal.RemoveTree(JoinPath(profile_, kStartMenu), kKindSilent));
    for (const std::wstring& value : {names_.n1, L"xp-" + names_.n4, names_.n5, std::wstring(kOtherRunValue)}) {
      static_cast<void>(DeleteRegistryValue(value, sys::RegistryRoot::kLocalMachine, kRunKey));
    }
  }

  void RemoveWormPaths() {
    // Five names directly under system32 are enough: the immunised paths inside the n2 and n6
    // folders go with those folders.
    for (const std::wstring& name : {L"xp-" + names_.n4 + L".exe", names_.n2, names_.n3, names_.n6, names_.n7}) {
      static_cast<void>(scan_.removal.RemoveTree(JoinPath(system_, name), kKindSilent));
    }
  }

  // A Windows XP installation on the fixed test drive: its Windows folder and the profile of
  // the user running the tests.
  void BuildInstallation() {
    ASSERT_FALSE(test::FixedTestRoot().empty());
    root_ = std::make_unique<test::TempFolder>(test::FixedTestRoot());
    std::wstring user;
    ASSERT_EQ(sys::GetLogonName(&user), kOk);
    // Parents come before children, and the profile folder bears the logon name of the user
    // running the tests.
    for (const std::wstring& folder : {std::wstring(L"WINDOWS"), std::wstring(L"WINDOWS\\system32"),
                                       std::wstring(L"Documents and Settings"), L"Documents and Settings\\" + user}) {
      ASSERT_EQ(sys::MakeDirectory(*root_ / folder), kOk);
    }
    // Set only after the folders exist, and kept in a member so that the mapping lasts for the
    // whole test.
    mapping_ = std::make_unique<test::ScopedEnvironmentVariable>("NOXWATCH_WINDOWS", Narrow(*root_ / L"WINDOWS"));
  }

  std::wstring MakeFile(const std::wstring& path) {
    std::wstring folder(ParentPart(path));
    // The result is ignored because a folder that could not be made shows up as a failed write
    // below.
    static_cast<void>(CreateFolderChain(&folder, false));
    // Each file contains its own path, so no two worm files are identical.
    EXPECT_TRUE(test::WriteTestFile(path, "worm " + Narrow(path))) << Narrow(path);
    return path;
  }

  ScanCounters Counters() const { return scan_.Counters(); }

  // Expects an immunisation folder at `path`.
  static void ExpectImmunised(const std::wstring& path) {
    // An immunised path is a folder standing where the worm would put its file, and it must hold
    // both inner folders checked below.
    EXPECT_TRUE(IsDirectory(path)) << Narrow(path);
    EXPECT_TRUE(sys::IsDirectoryPath(VerbatimPath(JoinPath(path, kImmuneDeviceFolder)))) << Narrow(path);
    EXPECT_TRUE(sys::IsDirectoryPath(JoinPath(path, kImmuneMarkerFolder))) << Narrow(path);
  }

  std::unique_ptr<test::TempFolder> root_;
  // Declared after root_ and so destroyed before it: the mapping ends while the folder it names
  // still exists.
  std::unique_ptr<test::ScopedEnvironmentVariable> mapping_;
  // Derived from this machine's number exactly as the repair derives them. Where the disk cannot
  // be read the number is empty, and the program is xp-d41d8cd9.exe.
  const MachineWormNames names_ = DeriveMachineWormNames(GetDiskIdentityNumber());
  std::wstring windows_;
  std::wstring profile_;
  std::wstring system_;
  bool start_menu_existed_ = false;
  test::ScanHarness scan_;
  SystemRepair repair_{scan_.context};
};

TEST_F(MachineWormRepairTest, FilesShortcutsAndRunValuesGoAndItsPathsAreImmunised) {
  const std::wstring startup = JoinPath(profile_, kStartup);
  // Exactly the files the repair must remove: the program, files of various types in the four
  // folders, one of them a level deeper, and three shortcuts. The last shortcut's name is three
  // ideographic spaces.
  const std::vector<std::wstring> worm = {
      MakeFile(JoinPath(system_, L"xp-" + names_.n4 + L".exe")),
      MakeFile(JoinPath(system_, names_.n2 + L"\\" + names_.n1 + L".dll")),
      MakeFile(JoinPath(system_, names_.n2 + L"\\deeper\\data.bin")),
      MakeFile(JoinPath(system_, names_.n3 + L"\\a.exe")),
      MakeFile(JoinPath(system_, names_.n6 + L"\\b.exe")),
      MakeFile(JoinPath(system_, names_.n7 + L"\\c.sys")),
      MakeFile(JoinPath(startup, names_.n1 + L".lnk")),
      MakeFile(JoinPath(startup, names_.n5 + L".lnk")),
      MakeFile(JoinPath(startup, L"\u3000\u3000\u3000.lnk")),
  };
  const std::wstring other_shortcut = MakeFile(JoinPath(startup, L"other.lnk"));
  // Contains one of the worm's names without being equal to it, so matching on part of a name
  // would wrongly remove this file.
  const std::wstring other_file = MakeFile(JoinPath(system_, L"y" + names_.n2 + L".exe"));
  for (const std::wstring& value : {names_.n1, L"xp-" + names_.n4, names_.n5, std::wstring(kOtherRunValue)}) {
    SetRunValue(value);
  }

  EXPECT_EQ(repair_.RepairSystem(), kOk);

  std::set<std::wstring> removed;
  for (const RemovalRecord& r : scan_.Removals()) {
    EXPECT_EQ(r.kind, kKindSystemRepair) << Narrow(r.path);
    EXPECT_EQ(r.status, RemovalStatus::kDeleted) << Narrow(r.path);
    // Paths are compared in upper case and as sets, so neither the letter case nor the order of
    // the records matters.
    removed.insert(ToUpperCase(r.path));
  }
  std::set<std::wstring> expected;
  for (const std::wstring& path : worm) {
    // Only a remaining file is a failure. The path may be gone or may now be a folder, as with the
    // xp- program, whose place is taken by an immunisation folder.
    EXPECT_FALSE(sys::GetAttributes(path) != sys::kInvalidAttributes && !IsDirectory(path)) << Narrow(path);
    expected.insert(ToUpperCase(path));
  }
  EXPECT_EQ(removed, expected);
  EXPECT_TRUE(sys::PathExists(other_shortcut));
  EXPECT_TRUE(sys::PathExists(other_file));

  // The worm's folders stay; its file paths become immunisation folders, also inside them.
  EXPECT_TRUE(IsDirectory(JoinPath(system_, names_.n2 + L"\\deeper")));
  ExpectImmunised(JoinPath(system_, L"xp-" + names_.n4 + L".exe"));
  // No file stood at this path, only a .dll of the same name, so immunisation does not depend on
  // having removed something there.
  ExpectImmunised(JoinPath(system_, names_.n2 + L"\\" + names_.n1 + L".exe"));
  ExpectImmunised(JoinPath(system_, names_.n6 + L"\\" + names_.n5 + L".exe"));
  const ScanCounters counters = Counters();
  EXPECT_EQ(counters[kCounterImmunised], 3);
  // Nine files in all; the three deleted Run values do not add to this count.
  EXPECT_EQ(counters[kCounterDeleted], static_cast<std::int32_t>(worm.size()));

  EXPECT_FALSE(HasRunValue(names_.n1));
  EXPECT_FALSE(HasRunValue(L"xp-" + names_.n4));
  EXPECT_FALSE(HasRunValue(names_.n5));
  EXPECT_TRUE(HasRunValue(kOtherRunValue));
}

// A second pass finds its immunisation folders in place: nothing is removed or counted.
TEST_F(MachineWormRepairTest, RepeatedRepairLeavesItsImmunisationAlone) {
  static_cast<void>(repair_.RepairSystem());
  const ScanCounters first = Counters();
  // No worm file was planted, yet all three paths are immunised: the repair does this on a clean
  // system too.
  EXPECT_EQ(first[kCounterImmunised], 3);
  static_cast<void>(repair_.RepairSystem());
  // Comparing the complete counters catches a second immunisation as well as any removal of the
  // folders made by the first pass.
  EXPECT_EQ(Counters(), first);
  EXPECT_TRUE(scan_.Removals().empty());
  ExpectImmunised(JoinPath(system_, L"xp-" + names_.n4 + L".exe"));
}


// Without a Windows installation the repair has no system folder, profile or registry of
// Windows' to act on: no path is built from the missing folder, nothing is created.
TEST(MachineWormUnmappedTest, NothingIsCreatedOrRemovedWithoutAWindowsFolder) {
  if (SystemHasWindowsFolder()) GTEST_SKIP() << "this system has a Windows folder of its own";
  test::ScopedEnvironmentVariable no_mapping("NOXWATCH_WINDOWS", "");
  const MachineWormNames names = DeriveMachineWormNames(GetDiskIdentityNumber());
  // Planted as bait under a name the repair would delete in a Windows installation; it must still
  // be there at the end.
  SetRunValue(names.n1);
  std::wstring current;
  // Resolving a bare name places it in the current folder, so the parent part of the result is
  // that folder.
  ASSERT_EQ(sys::ResolveCommandLinePath(L"x", &current), kOk);
  current = std::wstring(ParentPart(current));
  // A path built from an empty Windows folder would land at a drive root or in the current folder,
  // so the listings of these places are compared before and after.
  const std::vector<std::wstring> folders = {test::RemovableTestRoot(), test::FixedTestRoot(), current};
  std::vector<std::set<std::wstring>> before;
  for (const std::wstring& folder : folders) before.push_back(test::ListedNames(JoinPath(folder, L"*")));
  test::ScanHarness scan;
  SystemRepair repair(scan.context);

  EXPECT_EQ(repair.RepairSystem(), kOk);

  for (std::size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(test::ListedNames(JoinPath(folders[i], L"*")), before[i]) << Narrow(folders[i]);
  }
  EXPECT_TRUE(HasRunValue(names.n1));
  EXPECT_EQ(scan.Counters(), ScanCounters{});
  // This test has no fixture to tidy up after it, so it deletes its own value.
  static_cast<void>(DeleteRegistryValue(names.n1, sys::RegistryRoot::kLocalMachine, kRunKey));
}


}  // namespace
}  // namespace nox
