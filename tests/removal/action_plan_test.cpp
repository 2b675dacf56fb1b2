// The plan's bookkeeping that the end-to-end dry run does not reach: folders renamed inside
// renamed folders, paths in the \\?\ form, and a real run that the plan never holds up.
#include "removal/action_plan.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/temp_folder.h"

namespace nox {
namespace {

TEST(ActionPlan, RealRunRecordsNothingAndSeesTheDriveAsItIs) {
  test::TempFolder folder;
  const std::wstring file = folder / L"a.exe";
  ASSERT_TRUE(test::WriteTestFile(file, "x"));
  ActionPlan plan;
  EXPECT_FALSE(plan.Intercept(PlannedActionType::kDelete, file, 1, "signature match"));
  EXPECT_TRUE(plan.WouldExist(file));
  EXPECT_FALSE(plan.ChangedBefore(file));
  plan.AddRename(folder / L"b", folder / L"c");
  EXPECT_EQ(plan.PlannedPath(folder / L"b\\d"), folder / L"b\\d");
  EXPECT_TRUE(plan.Actions().empty());
}

TEST(ActionPlan, RealRunListsTheUnhidesAndImmunisationsItMadeAndADryRunNoneTwice) {
  ActionPlan real;
  real.RecordDone(PlannedActionType::kImmunise, L"E:\\autorun.inf", "free autorun.inf");
  real.RecordDone(PlannedActionType::kUnhide, L"E:\\Photos", "hidden by a worm");
  const std::vector<PlannedAction> done = real.Actions();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ((std::pair{done[0].type, done[0].path}), (std::pair{PlannedActionType::kImmunise, std::wstring(L"E:\\autorun.inf")}));
  EXPECT_EQ((std::pair{done[1].type, done[1].reason}), (std::pair{PlannedActionType::kUnhide, std::string("hidden by a worm")}));
  EXPECT_FALSE(done[1].kind.has_value());
  real.Clear();
  EXPECT_TRUE(real.Actions().empty());

  // A dry run's plan has the action from its interception already.
  ActionPlan dry;
  dry.SetDryRun(true);
  ASSERT_TRUE(dry.Intercept(PlannedActionType::kUnhide, L"E:\\Photos", std::nullopt, "hidden by a worm"));
  dry.RecordDone(PlannedActionType::kUnhide, L"E:\\Photos", "hidden by a worm");
  EXPECT_EQ(dry.Actions().size(), 1u);
}

TEST(ActionPlan, NestedRenamesNameEverythingBelowAsARealRunWould) {
  ActionPlan plan;
  plan.SetDryRun(true);
  // The outer folder is renamed first; the inner one is met below its present name.
  plan.AddRename(L"E:\\outer disguised", L"E:\\outer");
  ASSERT_TRUE(plan.Intercept(PlannedActionType::kRename, L"E:\\outer disguised\\inner disguised", std::nullopt,
                             "disguised folder name", L"E:\\outer disguised\\inner"));
  plan.AddRename(L"E:\\outer disguised\\inner disguised", L"E:\\outer disguised\\inner");
  ASSERT_TRUE(plan.Intercept(PlannedActionType::kDelete, L"\\\\?\\E:\\OUTER DISGUISED\\inner disguised\\w.exe", 1,
                             "signature match"));

  const std::vector<PlannedAction> actions = plan.Actions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].path, L"E:\\outer\\inner disguised");
  EXPECT_EQ(actions[0].target, L"E:\\outer\\inner");
  EXPECT_EQ(actions[1].path, L"E:\\outer\\inner\\w.exe") << "a name a plain path reaches loses its \\\\?\\ form";
  // A sibling whose name only begins like the renamed folder's keeps its own.
  EXPECT_EQ(plan.PlannedPath(L"E:\\outer disguised2\\f"), L"E:\\outer disguised2\\f");

  EXPECT_TRUE(plan.ChangedBefore(L"e:\\outer disguised\\inner disguised\\W.EXE"));
  EXPECT_FALSE(plan.ChangedBefore(L"E:\\outer disguised\\inner disguised"));
  plan.Clear();
  EXPECT_FALSE(plan.ChangedBefore(L"E:\\outer disguised\\inner disguised\\w.exe"));
  EXPECT_EQ(plan.PlannedPath(L"E:\\outer disguised\\f"), L"E:\\outer disguised\\f");
}

TEST(ActionPlan, ImmunisationStandsWhereTheRemovedFileWas) {
  test::TempFolder folder;
  const std::wstring autorun = folder / L"autorun.inf";
  ASSERT_TRUE(test::WriteTestFile(autorun, "[AutoRun]"));
  ActionPlan plan;
  plan.SetDryRun(true);
  ASSERT_TRUE(plan.Intercept(PlannedActionType::kDelete, autorun, 4, "autorun file or what it starts"));
  EXPECT_FALSE(plan.WouldExist(autorun));
  ASSERT_TRUE(plan.Intercept(PlannedActionType::kImmunise, autorun, std::nullopt, "free autorun.inf"));
  EXPECT_TRUE(plan.WouldExist(autorun)) << "a second sweep finds the immunisation";
  EXPECT_TRUE(plan.ChangedBefore(autorun)) << "and no file to remove there";
  EXPECT_FALSE(plan.WasUnhidden(folder / L"x"));
}

}  // namespace
}  // namespace nox
