// Undoing an immunisation on the removable test drive: the program's own folder goes and the
// name takes a file again; anything else of that name stays exactly as it is.
#include "removal/immunisation_removal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fs/verbatim_path.h"
#include "removal/immunisation.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"

namespace nox {
namespace {

class ImmunisationRemovalTest : public testing::Test {
 protected:
  test::TempFolder folder_{test::RemovableTestRoot()};
  // Built from folder_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::wstring autorun_ = folder_ / L"autorun.inf";
};

TEST_F(ImmunisationRemovalTest, TheProgramsFolderGoesAndTheNameTakesAFileAgain) {
  ASSERT_EQ(ImmunisePath(autorun_), kOk);

  EXPECT_EQ(RemoveImmunisation(autorun_), ImmunisationRemoval::kRemoved);

  EXPECT_FALSE(sys::PathExists(autorun_));
  // Creating a file works only if no folder still holds the name. The file then stands for the
  // user's own, which a second removal must refuse and leave unchanged.
  EXPECT_TRUE(test::WriteTestFile(autorun_, "[AutoRun]\r\nlabel=mine\r\n"));
  EXPECT_EQ(RemoveImmunisation(autorun_), ImmunisationRemoval::kNotOurs);
  EXPECT_EQ(test::ReadTestFile(autorun_), "[AutoRun]\r\nlabel=mine\r\n");
}

TEST_F(ImmunisationRemovalTest, AnythingElseOfThatNameIsLeftAsItIs) {
  struct Case {
    const char* name;
    ImmunisationRemoval expected;
    // A plain function pointer, so the lambdas can't capture; each gets its case's path as the
    // argument.
    void (*arrange)(const std::wstring& autorun);
  };
  const Case kCases[] = {
      {"nothing there", ImmunisationRemoval::kAbsent, [](const std::wstring&) {}},
      {"a folder without the marker", ImmunisationRemoval::kNotOurs,
       [](const std::wstring& autorun) {
         ASSERT_EQ(sys::MakeDirectory(autorun), kOk);
         // A con folder alone doesn't make the folder the program's: kImmuneMarkerFolder is
         // missing here. As con is a reserved device name, it needs the verbatim form.
         ASSERT_EQ(sys::MakeDirectory(VerbatimPath(autorun + L"\\con")), kOk);
       }},
      {"the program's folder holding a file of the user's", ImmunisationRemoval::kHoldsOthers,
       [](const std::wstring& autorun) {
         ASSERT_EQ(ImmunisePath(autorun), kOk);
         ASSERT_TRUE(test::WriteTestFile(autorun + L"\\notes.txt", "mine"));
       }},
      {"the program's folder with something inside its con folder", ImmunisationRemoval::kFailed,
       [](const std::wstring& autorun) {
         ASSERT_EQ(ImmunisePath(autorun), kOk);
         // A folder that isn't empty can't be removed, so inner makes the removal of con fail.
         ASSERT_EQ(sys::MakeDirectory(VerbatimPath(autorun + L"\\con\\inner")), kOk);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder(test::RemovableTestRoot());
    const std::wstring autorun = folder / L"autorun.inf";
    c.arrange(autorun);
    // Names and attributes are taken after arranging and compared after the call, so a refused or
    // failed removal that lost an entry or left the hidden and system attributes cleared would
    // show.
    const std::set<std::wstring> before = test::ListedNames(VerbatimPath(autorun + L"\\*"));
    const std::uint32_t attributes = sys::GetAttributes(autorun);

    EXPECT_EQ(RemoveImmunisation(autorun), c.expected);

    EXPECT_EQ(test::ListedNames(VerbatimPath(autorun + L"\\*")), before);
    EXPECT_EQ(sys::GetAttributes(autorun), attributes);
  }
}

}  // namespace
}  // namespace nox
