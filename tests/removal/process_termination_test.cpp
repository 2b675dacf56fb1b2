// Ending real processes: copies of a small sleeping program of ours, started under a name of
// the test's choosing from folders of its own, found and ended by name and by full path.
#include "removal/process_termination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sleepers.h"
#include "support/temp_folder.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/processes.h"
#include "sys/program_start.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

// Two folders that can each hold a copy of the sleeper under one name unique to the test.
class ProcessTerminationTest : public testing::Test {
 protected:
  void SetUp() override { name_ = L"noxvictim" + std::to_wstring(sys::TickCount()) + L".exe"; }
  // Ends whatever the test left running, so that the folders can go.
  void TearDown() override { sleepers_.EndAll(); }

  // Starts a copy of the sleeper in `folder` under the test's name; its id.
  std::uint32_t Start(const test::TempFolder& folder) { return sleepers_.Start(folder / name_); }

  bool Ended(const std::wstring& path) {
    return test::WaitFor([&] { return FindProcessByPath(path) == 0; });
  }

  test::Sleepers sleepers_;
  std::wstring name_;
  test::TempFolder a_;
  test::TempFolder b_;
};

TEST_F(ProcessTerminationTest, BareNameEndsTheProcessOfThatName) {
  const std::uint32_t id = Start(a_);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(FindProcessByName(name_), id);
  EXPECT_EQ(FindProcessByName(ToUpperCase(name_)), id);

  EXPECT_EQ(KillProcessByPath(name_), kOk);
  EXPECT_TRUE(test::WaitFor([&] { return FindProcessByName(name_) == 0; }));
  EXPECT_EQ(KillProcessByPath(name_), kFalse);
}

TEST_F(ProcessTerminationTest, FullPathSparesTheSameNameInAnotherFolder) {
  const std::uint32_t in_a = Start(a_);
  const std::uint32_t in_b = Start(b_);
  ASSERT_NE(in_a, 0u);
  ASSERT_NE(in_b, 0u);
  ASSERT_NE(in_a, in_b);

  // Paths compare without regard to case, as Windows names do.
  EXPECT_EQ(KillProcessByPath(ToUpperCase(a_ / name_)), kOk);
  EXPECT_TRUE(Ended(a_ / name_));
  EXPECT_EQ(FindProcessByPath(b_ / name_), in_b);
  EXPECT_EQ(KillProcessByPath(a_ / name_), kFalse);
}

TEST_F(ProcessTerminationTest, PathWithoutFolderFindsNothing) {
  ASSERT_NE(Start(a_), 0u);
  EXPECT_EQ(FindProcessByPath(name_), 0u);
  EXPECT_NE(FindProcessByName(name_), 0u);
}

// A process id that now belongs to another image is never ended: the platform layer checks
// the image on the process it is about to end.
TEST_F(ProcessTerminationTest, ProcessWhoseImageChangedIsLeftAlone) {
  const std::uint32_t id = Start(a_);
  ASSERT_NE(id, 0u);
  const std::wstring wrong[] = {b_ / name_, L"other.exe", a_ / L"other.exe"};
  for (const std::wstring& expected : wrong) {
    EXPECT_EQ(sys::EndProcessIfImage(id, expected), StatusFromWin32(win32_error::kAccessDenied)) << expected;
    EXPECT_EQ(sys::LastError(), win32_error::kAccessDenied);
  }
  EXPECT_EQ(FindProcessByPath(a_ / name_), id);

  EXPECT_EQ(sys::EndProcessIfImage(id, a_ / name_), kOk);
  EXPECT_TRUE(Ended(a_ / name_));
}

TEST_F(ProcessTerminationTest, UnreadableProcessListFindsNothing) {
  ASSERT_NE(Start(a_), 0u);
  const sys::ScopedFault fault(sys::FaultOp::kListProcesses, 1, true, win32_error::kAccessDenied);
  EXPECT_EQ(FindProcessByName(name_), 0u);
  EXPECT_EQ(FindProcessByPath(a_ / name_), 0u);
  EXPECT_EQ(KillProcessByPath(a_ / name_), kFalse);
}

TEST(ImageMatchesTest, FolderPartDecidesWhatIsCompared) {
  struct Case {
    const wchar_t* image;
    const wchar_t* expected;
    bool matches;
  };
  const Case kCases[] = {
      {L"E:\\dir\\worm.exe", L"e:\\DIR\\WORM.EXE", true},
      {L"E:\\dir\\worm.exe", L"WORM.exe", true},
      {L"E:\\dir\\worm.exe", L"E:\\other\\worm.exe", false},
      {L"E:\\dir\\worm.exe", L"orm.exe", false},
      {L"E:\\dir\\worm.exe", L"dir\\worm.exe", false},
      {L"\\Device\\HarddiskVolume1\\dir\\worm.exe", L"worm.exe", true},
      {L"", L"worm.exe", false},
      {L"E:\\dir\\worm.exe", L"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(sys::ImageMatches(c.image, c.expected), c.matches) << c.image << " " << c.expected;
}

TEST(EnablePrivilegeTest, UnknownPrivilegeIsNotEnabled) { EXPECT_TRUE(Failed(EnablePrivilege(L"SeNoSuchPrivilege"))); }

}  // namespace
}  // namespace nox
