// The file check on real files of the removable test drive, with the process's log opened in a
// folder of its own: which kind each test finds, what is counted, logged, backed up and listed
// for the report, and the size window, the read-only scan and the maker's folders. Executables
// are built by the test PE writer; the folder icon is the program's own reference icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "detect/file_detector.h"
#include "detect/fingerprints.h"
#include "detect/known_bad_md5.h"
#include "detect/pe_image.h"
#include "detect/pe_in_memory.h"
#include "detect/vendor_path.h"
#include "log/logger.h"
#include "removal/backup.h"
#include "removal/process_termination.h"
#include "support/locked_file.h"
#include "support/pe_writer.h"
#include "support/scan_harness.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/processes.h"
#include "sys/program_start.h"
#include "sys/resources.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

using test::PeIconImage;
using test::PeWriter;

std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::uint32_t CrcOf(const std::string& content) {
  return Crc32(0, reinterpret_cast<const std::uint8_t*>(content.data()), static_cast<std::int32_t>(content.size()));
}

std::wstring Md5Of(const std::string& content) {
  std::wstring text;
  EXPECT_TRUE(Md5TextOfBuffer(content.data(), static_cast<std::uint32_t>(content.size()), &text, 0, 0));
  return text;
}

// A data file well inside the size window, and no executable.
std::string Document(char fill = 'd') { return std::string(4096, fill); }

// A PE image with one data section and nothing that any test of the check looks for.
std::string Executable(const std::string& data = std::string(2048, '\0')) {
  return AsText(PeWriter().AddSection(".data", {data.begin(), data.end()}).Build().bytes);
}

// What a program compiled by an Induc-infected Delphi carries.
std::string InducTraces() {
  return "CreateProcessW C:\\Delphi7\\bin\\dcc32.exe\" ValueEx(k,'RootDir'" + std::string(3000, ' ');
}

// The program's 256-colour 32 x 32 reference folder icon (2216 bytes in the RT_ICON form).
std::vector<std::uint8_t> ReferenceFolderIcon() {
  const auto table = sys::FindResourceBytes(sys::NamedResourceType(L"BINARYTYPE"), 215);
  const auto images = sys::FindResourceBytes(sys::NamedResourceType(L"BINARYTYPE"), 214);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(table[at]) | table[at + 1] << 8 | table[at + 2] << 16 |
           static_cast<std::uint32_t>(table[at + 3]) << 24;
  };
  for (std::size_t r = 16; table.size() >= 16 && r + 32 <= table.size(); r += 32) {
    const std::uint32_t size = u32(r + 8);
    const std::uint32_t offset = u32(r + 12);
    if (table[r + 4] == 32 && size == 2216 && offset + size <= images.size()) {
      return {images.begin() + offset, images.begin() + offset + size};
    }
  }
  ADD_FAILURE() << "no 256-colour 32 x 32 reference icon";
  return {};
}

std::string FolderIconExecutable() {
  return AsText(PeWriter().AddSection(".text", {0xC3}).AddIconGroup(1, {PeIconImage{1, 32, 32, 0, 8, ReferenceFolderIcon()}}).Build().bytes);
}

TEST(KnownBadMd5Test, TheBuiltInValuesMatchInAnyCaseAndNearMissesDoNot) {
  const wchar_t* const kBuiltIn[] = {
      L"01d8f359dcfdd8487ea4b53e6af32d8a", L"0547f07c36cafd4cfcab4de4322a2330", L"06c80f37650cdac5ee82d16610f53fd3",
      L"1733d50e6fec5c14be9dffda85a2b125", L"188f5327e87e3ef539b8cf4661482166", L"1957422249ada1ed124eae024551181f",
      L"33206a7d7aa2a8be4a6b9716eeb22045", L"3ebc28a9280bcf9e6f00e4db583ddfff", L"4349c67c4ccb04f2936910ae69e5f96e",
      L"9955f1cc45f535c79c233e689210903a", L"a2bc72fc9f5fbc9b94144960add682fd", L"a317a77b4b837d28de116e0326874e58",
      L"ab6e5646fac9099560c6933d9dfa8539", L"bee4128f26c642a79869e89bf5ad465e", L"cb210d8c111056ceb37080146833be47",
      L"cc88908079352daed78e59d220b9203c", L"e7fa478306d0c62602bbc94575ba9f9c", L"eee17bb4f5fb4fc13416c61688a12395",
      L"f4ae0213c084bc82b4c88e652c49b299",
  };
  const KnownBadMd5List list;
  for (const wchar_t* md5 : kBuiltIn) {
    EXPECT_TRUE(list.IsKnownBadMd5(md5)) << md5;
    EXPECT_TRUE(list.IsKnownBadMd5(ToUpperCase(md5))) << md5;
  }
  const wchar_t* const kNearMisses[] = {
      L"01d8f359dcfdd8487ea4b53e6af32d8b",  // last digit changed
      L"01d8f359dcfdd8487ea4b53e6af32d8",   // one short
      L"01d8f359dcfdd8487ea4b53e6af32d8a0", // one long
      L"d41d8cd98f00b204e9800998ecf8427e",  // the empty file
      L"",
  };
  for (const wchar_t* md5 : kNearMisses) EXPECT_FALSE(list.IsKnownBadMd5(md5)) << md5;
}

TEST(VendorPathTest, MakersFoldersAnywhereInThePathInAnyCase) {
  const struct {
    const wchar_t* path;
    bool vendor;
  } kCases[] = {
      {L"C:\\Program Files\\Vardenic\\tool.exe", true},
      {L"E:\\x\\VARDENIC\\y\\z.exe", true},
      {L"C:\\Program Files\\Corvane Security\\a.exe", true},
      {L"C:\\corvanex.exe", true},
      {L"C:\\Program Files\\Vardenic", false},  // the folder itself, not inside it
      {L"C:\\vardenic.exe", false},
      {L"C:\\myvardenic\\a.exe", false},
      {L"corvane\\a.exe", false},
      {L"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsVendorPath(c.path), c.vendor) << c.path;
}

TEST(PeInMemoryTest, SignatureMustLieWhollyInsideAndLfanewBePositive) {
  // 128 bytes: "MZ", e_lfanew at 60, and "PE\0\0" wherever a case puts it.
  const auto content = [](std::size_t size, std::int64_t lfanew, const char* magic = "MZ") {
    std::vector<std::uint8_t> bytes(size, 0);
    for (int i = 0; i < 2 && static_cast<std::size_t>(i) < size; ++i) bytes[i] = static_cast<std::uint8_t>(magic[i]);
    if (size >= 64) test::PutU32(bytes, 60, static_cast<std::uint32_t>(lfanew));
    if (lfanew > 0 && static_cast<std::size_t>(lfanew) < size) {
      for (std::size_t i = 0; i < 4 && lfanew + i < size; ++i) bytes[lfanew + i] = "PE\0\0"[i];
    }
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> content;
    bool pe;
  } kCases[] = {
      {"headers right after the DOS header", content(128, 64), true},
      {"signature in the last four bytes", content(128, 124), true},
      {"smallest size", content(100, 64), true},
      {"one byte too small", content(99, 64), false},
      {"no MZ", content(128, 64, "ZM"), false},
      {"e_lfanew 0", content(128, 0), false},
      {"e_lfanew negative", content(128, -4), false},
      {"e_lfanew at the last three bytes", content(128, 125), false},
      {"e_lfanew at the end", content(128, 128), false},
      {"e_lfanew far beyond", content(128, 0x7FFFFFFF), false},
      {"empty", {}, false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsPeInMemory(c.content), c.pe) << c.what;

  std::vector<std::uint8_t> wrong = content(128, 64);
  wrong[67] = 1;
  EXPECT_FALSE(IsPeInMemory(wrong)) << "PE\\0\\1";
}

class FileCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    scan_.log.Open(log_path_);
    scan_.detector.LoadFolderIcons();
  }
  void TearDown() override {
    static_cast<void>(scan_.log.Close());
  }

  ScanCounters Counters() const { return scan_.Counters(); }
  std::string Log() const { return test::ReadTestFile(log_path_); }
  std::wstring MakeFile(const std::wstring& name, const std::string& content) {
    const std::wstring path = folder_ / name;
    EXPECT_TRUE(test::WriteTestFile(path, content));
    return path;
  }
  // The record the check writes for `path` with `content`.
  static std::string LogRecord(const std::wstring& path, const wchar_t* status, ThreatKind kind,
                               const std::string& content) {
    return sys::WideToAnsi(path) + ",," + sys::WideToAnsi(status) + ",," + std::to_string(kind) + ",," +
           sys::WideToAnsi(Md5Of(content)) + ",," + std::to_string(CrcOf(content)) + "\r\n";
  }
  // Expects `path` to be gone, removed as `kind` and recorded as the only removal.
  void ExpectRemovedAs(const std::wstring& path, ThreatKind kind, const std::string& content) {
    EXPECT_FALSE(sys::PathExists(path));
    EXPECT_NE(Log().find(LogRecord(path, kRemovalDeleted, kind, content)), std::string::npos) << Log();
    const std::vector<RemovalRecord> removals = scan_.Removals();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].path, path);
    EXPECT_EQ(removals[0].kind, kind);
    EXPECT_EQ(removals[0].status, RemovalStatus::kDeleted);
    EXPECT_EQ(removals[0].md5, Md5Of(content));
    EXPECT_EQ(removals[0].crc32, CrcOf(content));
  }
  // The counters as {scanned, found, heuristic, deleted, deferred}.
  std::vector<std::int32_t> Counted() const {
    const ScanCounters c = Counters();
    return {c[kCounterScanned], c[kCounterFound], c[kCounterHeuristic], c[kCounterDeleted], c[kCounterDeferred]};
  }

  test::TempFolder log_folder_;
  std::wstring log_path_ = log_folder_ / kLogFileName;
  test::TempFolder folder_{test::RemovableTestRoot()};
  test::ScanHarness scan_;
};

TEST_F(FileCheckTest, OnlySizesFrom1025To3145727BytesAreExaminedAndCounted) {
  const struct {
    std::size_t size;
    bool examined;
  } kCases[] = {{1024, false}, {1025, true}, {3145727, true}, {3145728, false}};
  std::int32_t examined = 0;
  for (const auto& c : kCases) {
    const std::string content(c.size, 'w');
    scan_.detector.AddCrc(CrcOf(content));
    const std::wstring path = MakeFile(L"sized" + std::to_wstring(c.size) + L".bin", content);
    scan_.file_check.CheckFile(path);
    if (c.examined) ++examined;
    EXPECT_EQ(sys::PathExists(path), !c.examined) << c.size;
    EXPECT_EQ(Counters()[kCounterScanned], examined) << c.size;
    EXPECT_EQ(Counters()[kCounterFound], examined) << c.size;
  }

  scan_.file_check.CheckFile(folder_ / L"missing.exe");
  EXPECT_EQ(Counters()[kCounterScanned], examined);
}

TEST_F(FileCheckTest, CrcSetMatchIsRemovedAsKindOneWithABackup) {
  const std::string content = Document();
  const std::wstring name = L"copy" + std::to_wstring(sys::TickCount()) + L".doc";
  const std::wstring path = MakeFile(name, content);
  scan_.detector.AddCrc(CrcOf(content));

  scan_.file_check.CheckFile(path);

  ExpectRemovedAs(path, kKindCrc, content);
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{1, 1, 0, 1, 0}));
  std::wstring backups;
  EXPECT_EQ(GetBackupFolder(&backups), kOk);
  const std::vector<RemovalRecord> removals = scan_.Removals();
  ASSERT_EQ(removals.size(), 1u);
  const std::wstring backup = removals[0].backup;
  EXPECT_TRUE(backup.starts_with(JoinPath(backups, name + L"_"))) << backup.size();
  EXPECT_EQ(test::ReadTestFile(backup), content);
  EXPECT_TRUE(sys::PathExists(backup + kBackupRecordSuffix));
  static_cast<void>(sys::RemoveFile(backup));
  static_cast<void>(sys::RemoveFile(backup + kBackupRecordSuffix));
}

// The program's harmless test file (data/signatures/make_test_file.py), whose CRC-32 the
// shipped signature resource carries: what a user copies to a drive to see detection work.
TEST_F(FileCheckTest, TheShippedTestFileIsFoundThroughTheSignatureResource) {
  ASSERT_EQ(scan_.detector.Load(), kOk);
  const std::string banner = "NOXWATCH-TEST-FILE";
  std::string content = banner + "\r\n" + "This harmless text file tests the noxwatch USB drive cleaner.\r\n" +
                        "Its CRC-32 is in the program's signature set: a scan deletes it.\r\n" +
                        "It does nothing and contains nothing else.\r\n";
  for (int n = 1; n <= 20; ++n) {
    content += banner + " line " + (n < 10 ? "0" : "") + std::to_string(n) + ": harmless test text, safe to delete.\r\n";
  }
  content += banner + " end\r\n";
  ASSERT_EQ(CrcOf(content), 0x258be2e6u);
  const std::wstring path = MakeFile(L"noxwatch-test.txt", content);

  scan_.file_check.CheckFile(path);

  ExpectRemovedAs(path, kKindCrc, content);
}

// No file can be made to match the built-in values, so the test teaches the list the MD5 of
// its own file, in upper case; the list's values themselves are checked above.
TEST_F(FileCheckTest, Md5ListMatchIsRemovedAsKindZeroEvenWithoutAnExecutable) {
  const std::string content = Document('m');
  const std::wstring path = MakeFile(L"listed.dat", content);
  scan_.detector.AddKnownBadMd5(ToUpperCase(Md5Of(content)));

  scan_.file_check.CheckFile(path);

  ExpectRemovedAs(path, kKindMd5, content);
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{1, 1, 0, 1, 0}));
}

TEST_F(FileCheckTest, InducTracesInAnExecutableAreKindEightAndSetTheInducState) {
  const std::string document = Document() + InducTraces();
  const std::wstring text = MakeFile(L"notes.txt", document);
  scan_.file_check.CheckFile(text);
  EXPECT_TRUE(sys::PathExists(text)) << "only executables are tested for Induc";
  EXPECT_EQ(scan_.delphi_status, DelphiRepairStatus::kNothingFound);

  const std::string program = Executable(InducTraces());
  const std::wstring path = MakeFile(L"project1.exe", program);
  scan_.file_check.CheckFile(path);

  ExpectRemovedAs(path, kKindInduc, program);
  EXPECT_EQ(scan_.delphi_status, DelphiRepairStatus::kInducRemoved);
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{2, 1, 0, 1, 0}));
}

TEST_F(FileCheckTest, FolderIconIsAHeuristicKindThreeAndTheMatchDoesNotCarryOver) {
  const std::string fake = FolderIconExecutable();
  MakeFile(L"Photos.dll", fake);
  scan_.file_check.CheckFile(folder_ / L"Photos.dll");
  EXPECT_TRUE(sys::PathExists(folder_ / L"Photos.dll")) << "libraries may wear any icon";

  const std::wstring path = MakeFile(L"Photos.exe", fake);
  scan_.file_check.CheckFile(path);
  ExpectRemovedAs(path, kKindFolderIcon, fake);

  // The next executable without a folder icon is judged on its own.
  const std::wstring clean = MakeFile(L"tool.exe", Executable());
  scan_.file_check.CheckFile(clean);
  EXPECT_TRUE(sys::PathExists(clean));
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{3, 1, 1, 1, 0}));
}

TEST_F(FileCheckTest, CleanFilesAreCountedAndLeftAlone) {
  const std::wstring document = MakeFile(L"letter.doc", Document());
  const std::wstring program = MakeFile(L"tool.exe", Executable());
  scan_.file_check.CheckFile(document);
  scan_.file_check.CheckFile(program);
  EXPECT_TRUE(sys::PathExists(document));
  EXPECT_TRUE(sys::PathExists(program));
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{2, 0, 0, 0, 0}));
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(scan_.Removals().empty());
}

TEST_F(FileCheckTest, ReadOnlyScanCountsSignatureThreatsButStillRemovesHeuristicOnes) {
  scan_.read_only = true;
  const std::string content = Document();
  scan_.detector.AddCrc(CrcOf(content));
  const std::wstring known = MakeFile(L"known.dat", content);
  scan_.file_check.CheckFile(known);
  EXPECT_TRUE(sys::PathExists(known));
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{1, 1, 0, 0, 0}));
  EXPECT_EQ(Log(), "");

  const std::string fake = FolderIconExecutable();
  const std::wstring path = MakeFile(L"Music.exe", fake);
  scan_.file_check.CheckFile(path);
  ExpectRemovedAs(path, kKindFolderIcon, fake);
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{2, 2, 1, 1, 0}));
}

TEST_F(FileCheckTest, ThreatInsideTheMakersFolderIsRemovedAndCountedButNotLogged) {
  ASSERT_EQ(sys::MakeDirectory(folder_ / L"Vardenic"), kOk);
  const std::string content = Document();
  scan_.detector.AddCrc(CrcOf(content));
  const std::wstring path = MakeFile(L"Vardenic\\update.dat", content);

  scan_.file_check.CheckFile(path);

  EXPECT_FALSE(sys::PathExists(path));
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{1, 1, 0, 1, 0}));
  EXPECT_EQ(Log(), "");
}

TEST_F(FileCheckTest, LockedThreatIsDeferredAndLoggedAsSuch) {
  const std::string content = Document();
  scan_.detector.AddCrc(CrcOf(content));
  const std::wstring path = MakeFile(L"locked.dat", content);
  test::ScopedLockedFile locked(path);
  ASSERT_TRUE(locked.locked());

  scan_.file_check.CheckFile(path);

  locked.Release();
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{1, 1, 0, 0, 1}));
  EXPECT_NE(Log().find(LogRecord(path, kRemovalDeferred, kKindCrc, content)), std::string::npos) << Log();
  ASSERT_EQ(scan_.Removals().size(), 1u);
  EXPECT_EQ(scan_.Removals()[0].status, RemovalStatus::kDeferred);
}

// A running copy of the sleeper program built beside the tests, made a known threat. Only the
// processes of PE images are ended: on Linux the sleeper is none and keeps running.
TEST_F(FileCheckTest, RunningThreatIsEndedBeforeItsDeleteWhenItIsAnExecutable) {
  std::wstring program;
  ASSERT_EQ(sys::GetProgramPath(&program), kOk);
  const std::wstring sleeper = JoinPath(ParentPart(program), L"" NOX_TEST_SLEEPER_NAME);
  const std::wstring path = folder_ / (L"noxrunning" + std::to_wstring(sys::TickCount()) + L".exe");
  ASSERT_EQ(sys::CopyFileTo(sleeper, path, true), kOk);
  const std::string content = test::ReadTestFile(path);
  scan_.detector.AddCrc(CrcOf(content));
  const auto wait_for = [](auto done) {
    for (int i = 0; i < 600 && !done(); ++i) sys::SleepMilliseconds(100);
    return done();
  };
  ASSERT_EQ(sys::StartProgram(path, {}, false), kOk);
  std::uint32_t id = 0;
  ASSERT_TRUE(wait_for([&] { return (id = FindProcessByPath(path)) != 0; }));

  scan_.file_check.CheckFile(path);

  const auto running = [id] {
    std::vector<sys::ProcessEntry> processes;
    static_cast<void>(sys::SnapshotProcesses(&processes));
    for (const sys::ProcessEntry& p : processes) {
      if (p.id == id) return true;
    }
    return false;
  };
  const bool executable = IsPeInMemory({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  EXPECT_EQ(running(), !executable);
  EXPECT_FALSE(sys::PathExists(path));
  EXPECT_EQ(Counted(), (std::vector<std::int32_t>{1, 1, 0, 1, 0}));
  std::wstring image;
  if (running() && Succeeded(sys::GetProcessImagePath(id, &image))) static_cast<void>(sys::EndProcessIfImage(id, image));
}

}  // namespace
}  // namespace nox
