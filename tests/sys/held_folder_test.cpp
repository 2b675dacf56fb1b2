// A held folder on the removable test drive: entries made, renamed and removed in it by their
// exact names, a new one never over an existing entry, and the copy of a checked file into it.
#include "sys/held_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/checked_file.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox::sys {
namespace {

// Each test works on a fresh folder through `held_` and checks the outcome from outside, by path
// and by listing. Members end in reverse order, so `held_` must stay declared after `folder_`: the
// hold is then given up before the folder is removed.
class HeldFolderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(HeldFolder::Open(folder_.path(), &held_), kOk); }

  std::set<std::wstring> Names() const { return test::ListedNames(folder_ / L"*"); }

  test::TempFolder folder_{test::RemovableTestRoot()};
  HeldFolder held_;
};

TEST_F(HeldFolderTest, OnlyAnExistingFolderIsHeld) {
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"file.txt", "a file"));
  HeldFolder other;
  EXPECT_TRUE(Failed(HeldFolder::Open(folder_ / L"missing", &other)));
  EXPECT_FALSE(other.IsOpen());
  // A file in the folder's place gives one definite error, while for the missing path above any
  // failure will do.
  EXPECT_EQ(HeldFolder::Open(folder_ / L"file.txt", &other), StatusFromWin32(win32_error::kAccessDenied));
  EXPECT_FALSE(other.IsOpen());
}

TEST_F(HeldFolderTest, ANewFileIsNeverMadeOverAnExistingEntry) {
  File made;
  ASSERT_EQ(held_.CreateNew(L"record.json.tmp", &made), kOk);
  ASSERT_TRUE(made.IsOpen());
  ASSERT_EQ(made.Write("whole", 5), kOk);
  made.Close();
  ASSERT_EQ(MakeDirectory(folder_ / L"folder"), kOk);
  // A name is taken whether a file or a folder has it, and both give the same error.
  for (const wchar_t* taken : {L"record.json.tmp", L"folder"}) {
    File again;
    EXPECT_EQ(held_.CreateNew(taken, &again), StatusFromWin32(win32_error::kFileExists));
    EXPECT_FALSE(again.IsOpen());
  }
  // The refused attempt must not have emptied the file either, which the error alone would not
  // show.
  EXPECT_EQ(test::ReadTestFile(held_.PathOf(L"record.json.tmp")), "whole");
}

TEST_F(HeldFolderTest, EveryNameIsOneEntrysNeverAPath) {
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"inside.txt", "inside"));
  const std::wstring original = folder_ / L"inside.txt";
  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(original, &file), kOk);
  ASSERT_EQ(MakeDirectory(folder_ / L"sub"), kOk);
  // The folder held here lies one level down, so that a name that escaped it, such as
  // "..\escaped.txt", would land in `folder_`, where the listing at the end would show it.
  HeldFolder sub;
  ASSERT_EQ(HeldFolder::Open(folder_ / L"sub", &sub), kOk);
  const Status invalid = StatusFromWin32(win32_error::kInvalidName);
  // Both separators, the two dot names and the empty name: each must be refused as a name, before
  // it is resolved as a path.
  for (const wchar_t* name : {L"..\\escaped.txt", L"../escaped.txt", L"..", L".", L""}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    File made;
    EXPECT_EQ(sub.CreateNew(name, &made), invalid);
    EXPECT_FALSE(made.IsOpen());
    EXPECT_EQ(file.CopyTo(sub, name), invalid);
    // The source is a path here as well, and one that leads to a real file, so a rename that
    // resolved it would take inside.txt out of the listing below.
    EXPECT_EQ(sub.Rename(L"..\\inside.txt", name), invalid);
    EXPECT_EQ(sub.Remove(name), invalid);
  }
  EXPECT_EQ(Names(), (std::set<std::wstring>{L"inside.txt", L"sub"}));
  EXPECT_TRUE(test::ListedNames(folder_ / L"sub\\*").empty());
}

TEST_F(HeldFolderTest, RenameReplacesAndRemoveRemoves) {
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"x.json", "stale"));
  File made;
  ASSERT_EQ(held_.CreateNew(L"x.json.tmp", &made), kOk);
  ASSERT_EQ(made.Write("fresh", 5), kOk);
  // Closed before the rename, as Windows can refuse to move a file that is still open.
  made.Close();

  // Unlike CreateNew, Rename does replace an existing entry: the stale content gives way to the
  // fresh and the temporary name is gone.
  ASSERT_EQ(held_.Rename(L"x.json.tmp", L"x.json"), kOk);
  EXPECT_EQ(Names(), (std::set<std::wstring>{L"x.json"}));
  EXPECT_EQ(test::ReadTestFile(folder_ / L"x.json"), "fresh");
  ASSERT_EQ(held_.Remove(L"x.json"), kOk);
  EXPECT_TRUE(Names().empty());
  // Removing a missing entry is a failure, not a silent success.
  EXPECT_TRUE(Failed(held_.Remove(L"x.json")));
}

TEST_F(HeldFolderTest, NamesThatPlainPathsTakeForDevicesAreMadeAndReached) {
  File made;
  // Plain Windows paths can take a name for a device by the part before its first dot, here "aux",
  // whatever follows it.
  ASSERT_EQ(held_.CreateNew(L"aux.exe_1", &made), kOk);
  ASSERT_EQ(made.Write("MZ aux", 6), kOk);
  made.Close();
  bool read = false;
  // PathOf has to give a path that reaches the entry in spite of its name, as ordinary file calls
  // use it.
  EXPECT_EQ(test::ReadTestFile(held_.PathOf(L"aux.exe_1"), &read), "MZ aux");
  EXPECT_TRUE(read);
  EXPECT_EQ(held_.Remove(L"aux.exe_1"), kOk);
}

TEST_F(HeldFolderTest, ACheckedFileIsCopiedInWithItsTimeButNeverOverAnEntry) {
  // The original lies in a folder of its own, so that the copy goes from one folder to another.
  test::TempFolder drive{test::RemovableTestRoot()};
  const std::wstring original = drive / L"worm.exe";
  ASSERT_TRUE(test::WriteTestFile(original, "MZ worm"));
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"taken.exe_1", "taken"));
  CheckedFile file;
  ASSERT_EQ(CheckedFile::Open(original, &file), kOk);
  std::uint64_t modified = 0;
  ASSERT_EQ(file.ModifiedTime(&modified), kOk);

  // The refused copy comes first; the content check below shows that it left the entry as it was.
  EXPECT_EQ(file.CopyTo(held_, L"taken.exe_1"), StatusFromWin32(win32_error::kFileExists));
  ASSERT_EQ(file.CopyTo(held_, L"worm.exe_1"), kOk);

  EXPECT_EQ(test::ReadTestFile(folder_ / L"taken.exe_1"), "taken");
  EXPECT_EQ(test::ReadTestFile(folder_ / L"worm.exe_1"), "MZ worm");
  CheckedFile copy;
  ASSERT_EQ(CheckedFile::Open(folder_ / L"worm.exe_1", &copy), kOk);
  std::uint64_t copied = 0;
  ASSERT_EQ(copy.ModifiedTime(&copied), kOk);
  // File times count units of 100 nanoseconds, so the division leaves whole seconds: 25000000 and
  // 29999999 both give 2. A difference within the same second is thus let pass.
  EXPECT_EQ(copied / 10000000, modified / 10000000);
}

TEST_F(HeldFolderTest, AnEntrysTimeAndTheVolumesFreeSpaceAreRead) {
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"new.json", "{}"));
  std::uint64_t made = 0;
  ASSERT_EQ(held_.ModifiedTime(L"new.json", &made), kOk);
  // Made just now, as the present time counts it (a minute's leeway for the clocks' steps).
  constexpr std::uint64_t kMinute = 60ull * 10000000;
  const std::uint64_t now = SystemFileTime();
  // Both bounds add the minute instead of subtracting the times, since an unsigned difference
  // would wrap if the file's time were slightly ahead of the clock.
  EXPECT_LT(made, now + kMinute);
  EXPECT_GT(made + kMinute, now);
  EXPECT_NE(held_.ModifiedTime(L"missing.json", &made), kOk);

  std::uint64_t free_bytes = 0, total_bytes = 0;
  ASSERT_EQ(held_.FreeSpace(&free_bytes, &total_bytes), kOk);
  EXPECT_GT(total_bytes, 0u);
  EXPECT_LE(free_bytes, total_bytes);
}

TEST_F(HeldFolderTest, EveryCallAsksTheFaultSeam) {
  constexpr std::uint32_t kError = win32_error::kWriteProtect;
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"x.json.tmp", "whole"));
  // Each case pairs a kind of operation with a call that must meet the fault set for it. The calls
  // are kept as functions so that they run only once the fault is in place.
  struct Case {
    FaultOp op;
    const char* call;
    std::function<Status()> fails;
  };
  const Case cases[] = {
      {FaultOp::kOpenFile, "open",
       [&] {
         HeldFolder other;
         return HeldFolder::Open(folder_.path(), &other);
       }},
      {FaultOp::kOpenFile, "create",
       [&] {
         File made;
         return held_.CreateNew(L"new.txt", &made);
       }},
      {FaultOp::kMoveFile, "rename", [&] { return held_.Rename(L"x.json.tmp", L"x.json"); }},
      {FaultOp::kDeleteFile, "remove", [&] { return held_.Remove(L"x.json.tmp"); }},
      {FaultOp::kGetAttributes, "time",
       [&] {
         std::uint64_t time = 0;
         return held_.ModifiedTime(L"x.json.tmp", &time);
       }},
      {FaultOp::kGetAttributes, "free space",
       [&] {
         std::uint64_t free_bytes = 0, total_bytes = 0;
         return held_.FreeSpace(&free_bytes, &total_bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Made anew in each round, after the file above is written, so that the setup does not meet
    // the fault and each call faces only its own.
    ScopedFault fault(c.op, 1, false, kError);
    // The injected error must come back both as the returned status and as the last error.
    EXPECT_EQ(c.fails(), StatusFromWin32(kError));
    EXPECT_EQ(LastError(), kError);
  }
  // The failed calls changed nothing on the drive: new.txt was not made, and x.json.tmp was
  // neither renamed nor removed.
  EXPECT_EQ(Names(), (std::set<std::wstring>{L"x.json.tmp"}));
}

}  // namespace
}  // namespace nox::sys
