// The known-path list: which lines of the resource become paths, and what DeleteKnownPaths
// removes through the controller's removal services. Macros expand against the machine's
// Windows folder where there is one (Windows, Wine); elsewhere against a Windows folder built
// on the fixed test drive and named through NOXWATCH_WINDOWS.
#include "fs/known_path_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detect/signature_resources.h"
#include "log/logger.h"
#include "repair/known_path_removal.h"
#include "support/scan_harness.h"
#include "support/process_environment.h"
#include "support/scrambled_resource.h"
#include "support/temp_folder.h"
#include "support/test_drives.h"
#include "support/test_environment.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

// Loads the known-path list from scrambled texts and checks which values become paths, then runs
// DeleteKnownPaths on real files. SetUp settles the Windows folder before a test loads its list,
// because the expanded paths are compared with that folder. ScanHarness supplies the removal
// context, the stop flag, the counters and the removal records that the tests read afterwards.
// Bytes only views its text, so the scrambled temporary is always passed within the same statement
// as the load.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

using test::ScrambledResource;

std::string Lines(const std::vector<std::wstring>& values) {
  std::string text;
  // Every value gets the same name "p"; entries are not merged by name, as the count of five paths
  // in the removal test shows.
  for (const std::wstring& value : values) text += "p=" + sys::WideToAnsi(value) + "\r\n";
  return text;
}

std::string Narrow(const std::wstring& text) { return sys::WideToAnsi(text); }

class KnownPathListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scan_.log.Open(log_folder_ / kLogFileName);
    // Fails only where the system has no Windows folder and none is mapped; then one is built
    // here.
    if (Failed(sys::GetWindowsFolder(&windows_))) {
      ASSERT_FALSE(test::FixedTestRoot().empty());
      installation_ = std::make_unique<test::TempFolder>(test::FixedTestRoot());
      windows_ = *installation_ / L"WINDOWS";
      ASSERT_EQ(sys::MakeDirectory(windows_), kOk);
      ASSERT_EQ(sys::MakeDirectory(JoinPath(windows_, L"system32")), kOk);
      // Set last, once the folders it names exist.
      mapping_ = std::make_unique<test::ScopedEnvironmentVariable>("NOXWATCH_WINDOWS", Narrow(windows_));
    }
  }
  // The log is closed while its folder still exists; the fixture's members, log_folder_ among
  // them, are destroyed after TearDown.
  void TearDown() override { static_cast<void>(scan_.log.Close()); }

  ScanCounters Counters() const {
    return scan_.Counters();
  }

  test::TempFolder log_folder_;
  test::TempFolder folder_{test::RemovableTestRoot()};
  // Members are destroyed in reverse order, so mapping_ goes before the folder it names is
  // deleted. Keep installation_ declared ahead of mapping_.
  std::unique_ptr<test::TempFolder> installation_;
  std::unique_ptr<test::ScopedEnvironmentVariable> mapping_;
  std::wstring windows_;
  test::ScanHarness scan_;
  KnownPathList list_;
};

TEST_F(KnownPathListTest, DriveRootedAndExpandedValuesAreKept) {
  // Only a and b give paths. The others lack a drive at the start: %nosuch% expands to nothing and
  // leaves \x.exe, %windir without its closing sign is no macro, and g has 259 characters in front
  // of its C:\.
  const std::string text = "a=C:\\a\\b.exe\r\n"
                           "b=%windir%\\w.exe\r\n"
                           "c=ab\r\n"
                           "d=no drive\\x.exe\r\n"
                           "e=%nosuch%\\x.exe\r\n"
                           "f=%windir\r\n"
                           "g=" + std::string(259, 'x') + "C:\\\r\n";
  ASSERT_EQ(list_.LoadFrom(Bytes(ScrambledResource(text))), kOk);
  ASSERT_EQ(list_.paths().size(), 2u);
  EXPECT_EQ(list_.paths()[0], L"C:\\a\\b.exe");
  EXPECT_TRUE(EqualsNoCase(list_.paths()[1], JoinPath(windows_, L"w.exe"))) << Narrow(list_.paths()[1]);
}

TEST_F(KnownPathListTest, NoEntryOrDifferingCheckWordsFailTheLoad) {
  // Entries that do not expand on this machine leave a sound, empty list.
  EXPECT_EQ(list_.LoadFrom(Bytes(ScrambledResource("a=ab\r\nno value\r\nb=%nosuch%\\x\r\n"))), kOk);
  EXPECT_TRUE(list_.paths().empty());
  EXPECT_EQ(list_.LoadFrom(Bytes(ScrambledResource("no value\r\n"))), kFail);
  // The entry itself is sound, so only the differing check words can fail this load.
  EXPECT_EQ(list_.LoadFrom(Bytes(ScrambledResource("a=C:\\a\\b.exe\r\n", "NXK1", "NXK2"))), kFail);
  EXPECT_TRUE(list_.paths().empty());
  EXPECT_EQ(list_.LoadFrom({}), kFail);
}

TEST_F(KnownPathListTest, ExistingPathsAreRemovedAndEveryPathIsCounted) {
  const std::wstring worm = folder_ / L"worm.exe";
  const std::wstring tree = folder_ / L"wormfolder";
  // Differs from wormfolder by the dot in its name: this folder and its content must survive,
  // while the other goes with everything in it.
  const std::wstring dotted = folder_ / L"worm.folder";
  const std::wstring macro_worm = JoinPath(windows_, L"noxwatch-known-path-test.exe");
  ASSERT_TRUE(test::WriteTestFile(worm, "worm"));
  ASSERT_EQ(sys::MakeDirectory(tree), kOk);
  ASSERT_EQ(sys::MakeDirectory(JoinPath(tree, L"inner")), kOk);
  ASSERT_TRUE(test::WriteTestFile(JoinPath(tree, L"inner\\payload.dll"), "payload"));
  ASSERT_EQ(sys::MakeDirectory(dotted), kOk);
  ASSERT_TRUE(test::WriteTestFile(JoinPath(dotted, L"kept.txt"), "kept"));
  // Where the system has a Windows folder of its own, this file is written into that real folder.
  ASSERT_TRUE(test::WriteTestFile(macro_worm, "worm"));

  const std::string text = Lines({worm, tree, dotted, folder_ / L"missing.exe"}) +
                           "m=%windir%\\noxwatch-known-path-test.exe\r\n";
  ASSERT_EQ(list_.LoadFrom(Bytes(ScrambledResource(text))), kOk);
  // The missing file is listed too, since loading does not ask whether a path exists.
  ASSERT_EQ(list_.paths().size(), 5u);
  EXPECT_EQ(DeleteKnownPaths(scan_.context, list_), kOk);

  EXPECT_FALSE(sys::PathExists(worm));
  EXPECT_FALSE(sys::PathExists(tree));
  EXPECT_TRUE(sys::PathExists(JoinPath(dotted, L"kept.txt")));
  EXPECT_FALSE(sys::PathExists(macro_worm));
  const ScanCounters counters = Counters();
  // Five listed paths, and the three removed files once more each through the removal.
  EXPECT_EQ(counters[kCounterScanned], 5 + 3);
  // The three are worm.exe, payload.dll inside the tree and the file named through %windir%. The
  // deleted folders do not count, nor does the missing path.
  EXPECT_EQ(counters[kCounterFound], 3);
  EXPECT_EQ(counters[kCounterDeleted], 3);
  for (const RemovalRecord& record : scan_.Removals()) EXPECT_EQ(record.kind, kKindKnownPath);
}

TEST_F(KnownPathListTest, StopRequestEndsBeforeTheNextPath) {
  const std::wstring worm = folder_ / L"worm.exe";
  ASSERT_TRUE(test::WriteTestFile(worm, "worm"));
  ASSERT_EQ(list_.LoadFrom(Bytes(ScrambledResource(Lines({worm})))), kOk);
  // Set after the load, so that only the removal sees it. It is checked before the first path is
  // counted, hence zero scanned.
  scan_.stop = true;
  EXPECT_EQ(DeleteKnownPaths(scan_.context, list_), kFail);
  EXPECT_TRUE(sys::PathExists(worm));
  EXPECT_EQ(Counters()[kCounterScanned], 0);
}

// The list the program ships removes a worm at one of its places in the Windows folder.
TEST_F(KnownPathListTest, ShippedListRemovesAWormInTheWindowsFolder) {
  ASSERT_EQ(list_.Load(), kOk);
  const std::wstring worm = JoinPath(windows_, L"RavMonE.exe");
  bool listed = false;
  for (const std::wstring& path : list_.paths()) listed = listed || EqualsNoCase(path, worm);
  // Checked before the file is written: if the name is not listed, the test ends without leaving a
  // file in the Windows folder.
  ASSERT_TRUE(listed);
  ASSERT_TRUE(test::WriteTestFile(worm, "a stand-in for the worm"));
  EXPECT_EQ(DeleteKnownPaths(scan_.context, list_), kOk);
  EXPECT_FALSE(sys::PathExists(worm));
  EXPECT_EQ(Counters()[kCounterDeleted], 1);
}

// Without any Windows folder the macros expand to nothing, yet the shipped list stays usable
// through its entries at the default places, so the program still scans.
TEST(KnownPathListUnmappedTest, ShippedListLoadsWithoutAWindowsFolder) {
  // The empty value hides any mapping set from outside, so the lookup below succeeds only for a
  // folder of the system's own.
  test::ScopedEnvironmentVariable no_mapping("NOXWATCH_WINDOWS", "");
  std::wstring windows;
  if (Succeeded(sys::GetWindowsFolder(&windows))) GTEST_SKIP() << "this system has a Windows folder of its own";
  KnownPathList list;
  ASSERT_EQ(list.Load(), kOk);
  for (const std::wstring& path : list.paths()) EXPECT_EQ(path.substr(0, 3), L"C:\\") << Narrow(path);
}

}  // namespace
}  // namespace nox
