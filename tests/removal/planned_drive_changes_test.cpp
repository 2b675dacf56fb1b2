// The two sides of the change seam on what the end-to-end dry run does not reach: folders
// renamed inside renamed folders, paths in the \\?\ form, an immunisation where a removal was
// planned, and a real run's side, which makes each change and sees the drive as it is.
#include "removal/planned_drive_changes.h"

#include <gtest/gtest.h>

#include <utility>

#include "removal/real_drive_changes.h"
#include "support/temp_folder.h"
#include "sys/files.h"

namespace nox {
namespace {

// A file with `content` at `file` and a hidden folder at `folder`: what both sides change.
void MakeFileAndHiddenFolder(const std::wstring& file, const std::string& content, const std::wstring& folder) {
  ASSERT_TRUE(test::WriteTestFile(file, content));
  ASSERT_EQ(sys::MakeDirectory(folder), kOk);
  ASSERT_EQ(sys::SetAttributes(folder, sys::kAttrHidden), kOk);
}

TEST(RealDriveChanges, MakesEachChangeListsTheUnhidesAndImmunisationsAndSeesTheDriveAsItIs) {
  test::TempFolder folder;
  const std::wstring file = folder / L"a.exe";
  const std::wstring photos = folder / L"Photos";
  MakeFileAndHiddenFolder(file, "x", photos);
  RemovalReport report;
  ZLogger log;
  RealDriveChanges real(report, log);

  EXPECT_EQ(real.RemoveFile(file, BackupRule::kNone, 1).result, RemovalOutcome::kGone);
  EXPECT_FALSE(real.Exists(file));
  EXPECT_FALSE(real.ChangedBefore(file)) << "the drive itself says it is gone";
  EXPECT_EQ(real.Unhide(photos, "hidden by a worm"), kOk);
  EXPECT_EQ(sys::GetAttributes(photos) & sys::kAttrHidden, 0u);
  EXPECT_EQ(real.Immunise(folder / L"autorun.inf", "free autorun.inf"), kOk);
  EXPECT_EQ(real.Immunise(folder / L"autorun.inf", "free autorun.inf"), kFail) << "taken by the first";
  EXPECT_EQ(real.CurrentPath(photos + L"\\d"), photos + L"\\d");

  const std::vector<PlannedAction> done = real.Actions();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ((std::pair{done[0].type, done[0].reason}), (std::pair{PlannedActionType::kUnhide, std::string("hidden by a worm")}));
  EXPECT_EQ((std::pair{done[1].type, done[1].path}), (std::pair{PlannedActionType::kImmunise, folder / L"autorun.inf"}));
  EXPECT_FALSE(done[1].kind.has_value());
  EXPECT_EQ(real.ChangesAsked(), 4u);
  real.BeginRequest();
  EXPECT_TRUE(real.Actions().empty());
}

TEST(PlannedDriveChanges, NestedRenamesNameEverythingBelowAsARealRunWould) {
  test::TempFolder folder;
  const std::wstring outer = folder / L"outer disguised";
  ASSERT_EQ(sys::MakeDirectory(outer), kOk);
  ASSERT_EQ(sys::MakeDirectory(outer + L"\\inner disguised"), kOk);
  PlannedDriveChanges plan;
  // The outer folder is renamed first; the inner one is met below its present name.
  std::wstring at = outer;
  ASSERT_EQ(plan.RenameFolder(&at, folder / L"outer", "disguised folder name"), kOk);
  EXPECT_EQ(at, outer) << "the drive keeps the folder where it is";
  at = outer + L"\\inner disguised";
  ASSERT_EQ(plan.RenameFolder(&at, outer + L"\\inner", "disguised folder name"), kOk);
  plan.RemoveEmptiedFolder(L"\\\\?\\" + folder.path() + L"\\OUTER DISGUISED\\inner disguised\\w", 1);

  const std::vector<PlannedAction> actions = plan.Actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].path, outer);
  EXPECT_EQ(actions[1].path, folder / L"outer\\inner disguised");
  EXPECT_EQ(actions[1].target, folder / L"outer\\inner");
  EXPECT_EQ(actions[2].path, folder / L"outer\\inner\\w") << "a name a plain path reaches loses its \\\\?\\ form";
  // A sibling whose name only begins like the renamed folder's keeps its own.
  EXPECT_EQ(plan.CurrentPath(outer + L"2\\f"), outer + L"2\\f");

  EXPECT_TRUE(plan.ChangedBefore(outer + L"\\inner disguised\\W"));
  EXPECT_FALSE(plan.ChangedBefore(outer + L"\\inner disguised"));
  EXPECT_TRUE(sys::IsDirectoryPath(outer + L"\\inner disguised")) << "nothing renamed on the drive";
  plan.BeginRequest();
  EXPECT_FALSE(plan.ChangedBefore(outer + L"\\inner disguised\\w"));
  EXPECT_EQ(plan.CurrentPath(outer + L"\\f"), outer + L"\\f");
}

TEST(PlannedDriveChanges, ImmunisationStandsWhereTheRemovedFileWasAndNothingIsMade) {
  test::TempFolder folder;
  const std::wstring autorun = folder / L"autorun.inf";
  const std::wstring hidden = folder / L"x";
  MakeFileAndHiddenFolder(autorun, "[AutoRun]", hidden);
  PlannedDriveChanges plan;
  EXPECT_EQ(plan.RemoveFile(autorun, BackupRule::kNone, 4).result, RemovalOutcome::kGone);
  EXPECT_FALSE(plan.Exists(autorun));
  EXPECT_EQ(plan.Immunise(autorun, "free autorun.inf"), kOk);
  EXPECT_TRUE(plan.Exists(autorun)) << "a second sweep finds the immunisation";
  EXPECT_TRUE(plan.ChangedBefore(autorun)) << "and no file to remove there";
  EXPECT_EQ(plan.Immunise(autorun, "free autorun.inf"), kFail);
  EXPECT_FALSE(plan.WasUnhidden(hidden));
  EXPECT_EQ(plan.Unhide(hidden, "hidden by a worm"), kOk);
  EXPECT_TRUE(plan.WasUnhidden(hidden));

  // The drive is as it was: the file, no immunisation folder, the folder still hidden.
  EXPECT_EQ(test::ReadTestFile(autorun), "[AutoRun]");
  EXPECT_NE(sys::GetAttributes(hidden) & sys::kAttrHidden, 0u);
  ASSERT_EQ(plan.Actions().size(), 3u);
  EXPECT_EQ(plan.ChangesAsked(), 4u);
}

}  // namespace
}  // namespace nox
