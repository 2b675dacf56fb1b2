// The Induc test and the Delphi repair against installations built in a temporary folder:
// run-time units made here with or without the virus's three traces, backups, sources, and
// the stand-in compiler built beside the tests as the installation's DCC32.EXE (a program of
// ours that writes a unit file beside the source it is given; the real compiler cannot run
// here). Installations are listed in the real registry (the registry store on Linux).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detect/induc_detection.h"
#include "fs/file_verdicts.h"
#include "removal/process_termination.h"
#include "repair/delphi_repair.h"
#include "repair/system_repair.h"
#include "support/recorded_prompts.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/prompts.h"
#include "sys/registry.h"
#include "sys/system_paths.h"
#include "text/catalogue.h"

namespace nox {
namespace {

// The traces as an infected unit carries them, padded to `size` bytes.
std::string InfectedContent(std::size_t size, std::string_view root_dir_read = "ValueEx(k,'RootDir'") {
  // Both the process start and the quoted compiler path sit in this fixed 42-byte prefix, while
  // the RootDir read is a parameter because the test accepts it in more than one spelling.
  std::string content = "CreateProcess..C:\\Delphi7\\bin\\dcc32.exe\"..";
  content += root_dir_read;
  // Padding only grows the content: with a `size` below the 61 bytes of the default traces they
  // stay whole, so InfectedContent(0) yields the bare traces.
  if (content.size() < size) content.resize(size, 'x');
  return content;
}

std::string CleanContent(std::size_t size) { return std::string(size, 'u'); }

// Runs the test directly on bytes in memory, so the minimum size of the file test plays no part
// and the bare 61-byte traces count as infected.
bool Infected(std::string_view content) {
  return IsInducInfected({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

// `end` is the offset just past the last trace byte. Zeros fill the space before the traces, and
// "tail" makes the buffer run on beyond them. `end` must not be below the traces' length, because
// the unsigned subtraction would wrap around.
std::string WithTracesEndingAt(std::size_t end) {
  const std::string traces = InfectedContent(0);
  std::string content(end - traces.size(), '\0');
  return content + traces + "tail";
}

TEST(InducDetectionTest, AllThreeTracesAreNeeded) {
  struct Case {
    std::string content;
    bool infected;
  };
  // Each negative row drops or alters one trace and keeps the others, so a failure points at that
  // trace. The last two rows fix the search limit: traces ending exactly at kInducSearchEnd are
  // found, and a shift by one byte hides them.
  const Case cases[] = {
      {InfectedContent(0), true},
      {InfectedContent(0, "ValueEx(k,$RootDir$"), true},
      {"CreateProcess \\bin\\dcc32.exe\" RegQueryValueEx(k,'RootDir'", true},
      {"\\bin\\dcc32.exe\" ValueEx(k,'RootDir'", false},            // no process start
      {"CreateProcess ValueEx(k,$RootDir$", false},                 // no compiler path
      {"CreateProcess \\bin\\dcc32.exe ValueEx(k,'RootDir'", false},  // no quote after it
      {"CreateProcess \\bin\\dcc32.exe\" ValueEx(k,\"RootDir\"", false},
      {"createprocess \\BIN\\DCC32.EXE\" ValueEx(k,'RootDir'", false},  // other case
      {"", false},
      {WithTracesEndingAt(kInducSearchEnd), true},
      {WithTracesEndingAt(kInducSearchEnd + 1), false},
  };
  // The message is cut to 80 characters because the last two rows hold a whole zero-filled search
  // range.
  for (const Case& c : cases) EXPECT_EQ(Infected(c.content), c.infected) << c.content.substr(0, 80);
}

class DelphiFilesTest : public testing::Test {
 protected:
  std::wstring Write(const std::wstring& name, const std::string& content) {
    const std::wstring path = folder_ / name;
    // EXPECT is used because ASSERT macros return without a value and so cannot stand in a
    // function that returns a path.
    EXPECT_TRUE(test::WriteTestFile(path, content));
    return path;
  }

  test::TempFolder folder_;
};

// The first two files carry the same traces and differ by one padding byte, so only the length can
// account for the different verdicts.
TEST_F(DelphiFilesTest, FileTestNeedsMoreThan3000Bytes) {
  EXPECT_TRUE(IsInducInfectedFile(Write(L"a.dcu", InfectedContent(kInducSmallestFile))));
  EXPECT_FALSE(IsInducInfectedFile(Write(L"b.dcu", InfectedContent(kInducSmallestFile - 1))));
  EXPECT_FALSE(IsInducInfectedFile(Write(L"c.dcu", CleanContent(10000))));
  std::string garbage(7000, '\0');
  // A repeatable byte pattern starting 7, 138, 18. As 251 is prime and does not divide 131, it
  // runs through the values 0 to 250 before repeating.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
  EXPECT_FALSE(IsInducInfectedFile(Write(L"d.dcu", garbage)));
  EXPECT_FALSE(IsInducInfectedFile(folder_ / L"missing.dcu"));
  // A folder with a unit's extension must give plain false, as a missing file does.
  ASSERT_EQ(sys::MakeDirectory(folder_ / L"folder.dcu"), kOk);
  EXPECT_FALSE(IsInducInfectedFile(folder_ / L"folder.dcu"));
}

// The first file is 4096 bytes longer than the search range with its traces at the front, so
// length alone does not rule a file out. The second has its last trace byte one past the range.
TEST_F(DelphiFilesTest, BigFileIsSearchedOnlyAtItsStart) {
  std::string head = InfectedContent(kInducSearchEnd + 4096);
  EXPECT_TRUE(IsInducInfectedFile(Write(L"big.exe", head)));
  EXPECT_FALSE(IsInducInfectedFile(Write(L"late.exe", WithTracesEndingAt(kInducSearchEnd + 1))));
}

// One installation folder with the folders the repair works in.
class DelphiRepairTest : public testing::Test {
 protected:
  // The warnings shown so far, each under the repair's caption.
  std::vector<std::wstring> Warnings() const {
    // The caption is checked here, so a test that reads the warnings also verifies the caption of
    // each prompt recorded since the last Clear.
    for (const test::ShownPrompt& prompt : prompts_.shown()) EXPECT_EQ(prompt.caption, text::Text(kDelphiWarningCaption));
    return prompts_.texts();
  }

  // An installation under `name` with the unit in use and, when given, the other files.
  std::wstring MakeInstallation(const std::wstring& name, const std::string& unit) {
    // The root is returned without a trailing backslash, because the helpers append the file
    // constants to it with no separator.
    const std::wstring root = install_ / name;
    // The empty entry creates the root itself, and parents precede their children so that each
    // folder has a place to go.
    for (const wchar_t* folder : {L"", L"\\Lib", L"\\Bin", L"\\Source", L"\\Source\\Rtl", L"\\Source\\Rtl\\Sys"}) {
      EXPECT_EQ(sys::MakeDirectory(root + folder), kOk);
    }
    EXPECT_TRUE(test::WriteTestFile(root + kDelphiUnitInUse, unit));
    return root;
  }
  static void AddFile(const std::wstring& root, const wchar_t* file, const std::string& content) {
    EXPECT_TRUE(test::WriteTestFile(root + file, content));
  }
  // Copies a helper program from the test program's own folder to the place where the repair looks
  // for the compiler. Joining L"" to the macro's literal makes the whole name wide.
  static void AddCompiler(const std::wstring& root, const wchar_t* program_name = L"" NOX_TEST_FAKE_DCC32_NAME) {
    std::wstring program;
    ASSERT_EQ(sys::GetProgramPath(&program), kOk);
    ASSERT_EQ(sys::CopyFileTo(JoinPath(ParentPart(program), program_name), root + kDelphiCompiler, true), kOk);
  }
  static std::string Content(const std::wstring& root, const wchar_t* file) {
    return test::ReadTestFile(root + file);
  }
  std::int32_t Repaired() const {
    return scan_.Counters()[kCounterRepaired];
  }
  std::vector<std::wstring> Removed() const {
    std::vector<std::wstring> paths;
    for (const RemovalRecord& r : scan_.Removals()) {
      // The repair of an installation may record removals under this kind only, so it is checked
      // while the paths are collected.
      EXPECT_EQ(r.kind, kKindInduc);
      paths.push_back(r.path);
    }
    return paths;
  }

  test::RecordedPrompts prompts_;
  test::TempFolder install_;
  // Must be declared before repair_, which is built from this harness's context; members are
  // constructed in order of declaration.
  test::ScanHarness scan_;
  SystemRepair repair_{scan_.context};
  // Infected and clean units have the same length, so the repair can only tell them apart by
  // content.
  const std::string infected_ = InfectedContent(5000);
  const std::string clean_ = CleanContent(5000);
  const std::string source_ = "unit SysConst; interface implementation end.";
};

TEST_F(DelphiRepairTest, CleanUnitIsLeftAlone) {
  const std::wstring root = MakeInstallation(L"D7", clean_);
  // An infected backup lies beside the clean unit to show that the unit in use alone decides: the
  // backup is neither used nor removed.
  AddFile(root, kDelphiUnitBackup, infected_);
  // The folder is passed with a trailing backslash here and without one in the other direct calls;
  // both forms must work.
  EXPECT_EQ(RepairDelphiInstallation(scan_.context, root + L"\\"), DelphiRepairStatus::kClean);
  EXPECT_EQ(Content(root, kDelphiUnitInUse), clean_);
  EXPECT_EQ(Content(root, kDelphiUnitBackup), infected_);
  EXPECT_TRUE(Removed().empty());
  EXPECT_EQ(Repaired(), 0);
}

TEST_F(DelphiRepairTest, CleanBackupReplacesInfectedUnit) {
  const std::wstring root = MakeInstallation(L"D7", infected_);
  AddFile(root, kDelphiUnitBackup, clean_);
  EXPECT_EQ(RepairDelphiInstallation(scan_.context, root), DelphiRepairStatus::kInducRemoved);
  EXPECT_EQ(Content(root, kDelphiUnitInUse), clean_);
  // The backup is used up: its content is now the unit in use and nothing remains at its old
  // place.
  EXPECT_FALSE(sys::PathExists(root + kDelphiUnitBackup));
  // The record names the infected unit by its path, although a clean file now stands there.
  EXPECT_EQ(Removed(), std::vector<std::wstring>{root + kDelphiUnitInUse});
  EXPECT_EQ(Repaired(), 1);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(DelphiRepairTest, InfectedBackupLeadsToRecompiling) {
  const std::wstring root = MakeInstallation(L"D7", infected_);
  AddFile(root, kDelphiUnitBackup, infected_);
  AddFile(root, kDelphiUnitSource, source_);
  AddCompiler(root);
  EXPECT_EQ(RepairDelphiInstallation(scan_.context, root), DelphiRepairStatus::kInducRemoved);
  EXPECT_EQ(Content(root, kDelphiUnitInUse), "compiled unit\n" + source_);
  // The compiler's output must not be left beside the source once it has become the unit in use.
  EXPECT_FALSE(sys::PathExists(root + kDelphiCompiledUnit));
  EXPECT_EQ(Content(root, kDelphiUnitBackup), infected_);
  EXPECT_EQ(Content(root, kDelphiUnitSource), source_);
  EXPECT_EQ(Removed(), std::vector<std::wstring>{root + kDelphiUnitInUse});
  EXPECT_EQ(Repaired(), 1);
}

TEST_F(DelphiRepairTest, WithoutSourceOrCompilerTheUserIsWarned) {
  struct Case {
    bool backup;  // an infected backup
    bool source;
    DelphiRepairStatus expected;
  };
  // The status alone does not show whether the unit is still infected: two of these rows give
  // kClean and one kNothingFound, yet no row has its unit replaced. The warning and the unit's
  // content are therefore checked as well.
  const Case cases[] = {
      {false, false, DelphiRepairStatus::kClean},
      {true, false, DelphiRepairStatus::kNothingFound},
      {false, true, DelphiRepairStatus::kClean},  // source but no compiler
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own folder, D1 to D3, so files added for one cannot influence the next.
    const std::wstring root = MakeInstallation(L"D" + std::to_wstring(++n), infected_);
    if (c.backup) AddFile(root, kDelphiUnitBackup, infected_);
    if (c.source) AddFile(root, kDelphiUnitSource, source_);
    // Prompts pile up across calls, and the comparison below expects exactly one warning for this
    // case.
    prompts_.Clear();
    EXPECT_EQ(RepairDelphiInstallation(scan_.context, root), c.expected) << n;
    EXPECT_EQ(Warnings(), std::vector<std::wstring>{text::Text(kDelphiSourceMissingText)}) << n;
    EXPECT_EQ(Content(root, kDelphiUnitInUse), infected_) << n;
  }
  EXPECT_TRUE(Removed().empty());
  EXPECT_EQ(Repaired(), 0);
}

TEST_F(DelphiRepairTest, InfectedSourceIsRemovedAndNothingIsCompiled) {
  const std::wstring root = MakeInstallation(L"D7", infected_);
  AddFile(root, kDelphiUnitSource, infected_);
  // With a working compiler in place, the missing output can only be due to the rejected source.
  AddCompiler(root);
  EXPECT_EQ(RepairDelphiInstallation(scan_.context, root), DelphiRepairStatus::kClean);
  EXPECT_EQ(Warnings(), std::vector<std::wstring>{text::Text(kDelphiSourceInfectedText)});
  EXPECT_FALSE(sys::PathExists(root + kDelphiUnitSource));
  EXPECT_FALSE(sys::PathExists(root + kDelphiCompiledUnit));
  EXPECT_EQ(Content(root, kDelphiUnitInUse), infected_);
  EXPECT_EQ(Removed(), std::vector<std::wstring>{root + kDelphiUnitSource});
}

TEST_F(DelphiRepairTest, CompilerPastTheTimeLimitIsEndedAndItsLeftoverUnused) {
  const std::wstring root = MakeInstallation(L"D7", infected_);
  AddFile(root, kDelphiUnitSource, source_);
  AddFile(root, kDelphiCompiledUnit, infected_);
  // The sleeper stands for a compiler that runs past the time limit and writes nothing.
  AddCompiler(root, L"" NOX_TEST_SLEEPER_NAME);
  // A short limit is passed in place of the default so that the sleeper is sure to overrun it
  // quickly.
  EXPECT_EQ(RepairDelphiInstallation(scan_.context, root, 300), DelphiRepairStatus::kClean);
  // Zero means that no process runs from the installation's compiler path any more, so the sleeper
  // was ended and not just abandoned.
  EXPECT_EQ(FindProcessByPath(root + kDelphiCompiler), 0u);
  EXPECT_EQ(Content(root, kDelphiUnitInUse), infected_);
  // The leftover and the unit in use hold the same bytes, so it is the empty removal list that
  // shows no exchange took place.
  EXPECT_TRUE(Removed().empty());
}

// The installations listed under HKEY_LOCAL_MACHINE for one test, removed afterwards.
class DelphiRegistryTest : public DelphiRepairTest {
 protected:
  void SetUp() override {
    DelphiRepairTest::SetUp();
    sys::RegistryKey vendor;
    // Notes whether the vendor key was there before the test, since List creates it on the way to
    // an installation key.
    vendor_existed_ = Succeeded(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, kVendorKey, false, &vendor));
  }
  void TearDown() override {
    // Keys go from the innermost outwards. Results are ignored because a test lists only some of
    // the versions.
    for (const wchar_t* key : kDelphiInstallationKeys) static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, key));
    if (!vendor_existed_) {
      static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, L"SOFTWARE\\Borland\\Delphi"));
      static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kVendorKey));
    }
    DelphiRepairTest::TearDown();
  }
  static void List(int version, const std::wstring& root) {
    sys::RegistryKey key;
    // The key array starts at version 4, so List(4) uses index 0 and List(7) index 3; a lower
    // version would index before the array.
    ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kDelphiInstallationKeys[version - 4], &key),
              kOk);
    ASSERT_EQ(key.SetString(kDelphiRootDirValue, root), kOk);
  }

  static constexpr wchar_t kVendorKey[] = L"SOFTWARE\\Borland";
  // Starts as true so that TearDown leaves the vendor key alone unless SetUp has found it missing.
  bool vendor_existed_ = true;
};

TEST_F(DelphiRegistryTest, LastInstallationDecidesTheStatus) {
  const std::wstring repaired = MakeInstallation(L"D5", infected_);
  AddFile(repaired, kDelphiUnitBackup, clean_);
  List(5, repaired + L"\\");
  List(7, MakeInstallation(L"D7", clean_));
  EXPECT_EQ(repair_.RepairSystem(), kOk);
  // Version 7 is handled after version 5, and its clean result replaces the earlier one. The
  // repaired count below still shows that version 5 was put right.
  EXPECT_EQ(scan_.delphi_status, DelphiRepairStatus::kClean);
  EXPECT_EQ(Content(repaired, kDelphiUnitInUse), clean_);
  EXPECT_EQ(Repaired(), 1);
}

TEST_F(DelphiRegistryTest, RepairOfTheLastInstallationIsReported) {
  List(4, MakeInstallation(L"D4", clean_));
  const std::wstring repaired = MakeInstallation(L"D6", infected_);
  AddFile(repaired, kDelphiUnitBackup, clean_);
  List(6, repaired);
  EXPECT_EQ(repair_.RepairDelphi(), kOk);
  // Version 7 is not listed, and an absent entry does not reset the status left by version 6.
  EXPECT_EQ(scan_.delphi_status, DelphiRepairStatus::kInducRemoved);
}

TEST_F(DelphiRegistryTest, UnusableEntriesAreSkipped) {
  // Set beforehand to a status that needs a real repair, so finding it unchanged shows that no
  // entry was taken for an installation.
  scan_.delphi_status = DelphiRepairStatus::kInducRemoved;
  {
    sys::RegistryKey key;
    ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kDelphiInstallationKeys[0], &key), kOk);
    // The value exists but is a number, not a string.
    ASSERT_EQ(key.SetDword(kDelphiRootDirValue, 1), kOk);
  }
  sys::RegistryKey empty_key;
  // This key exists without any root folder value.
  ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kDelphiInstallationKeys[1], &empty_key), kOk);
  // At two bytes a character the text alone fills the whole limit, leaving no room for the
  // terminator's two bytes.
  List(6, std::wstring(kDelphiRootDirMaxBytes / 2, L'x'));  // does not fit with its terminator
  EXPECT_EQ(repair_.RepairDelphi(), kOk);
  EXPECT_EQ(scan_.delphi_status, DelphiRepairStatus::kInducRemoved);
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
}  // namespace nox
