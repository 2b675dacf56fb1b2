// The program's window module as a part of the program: found where the program looks for it,
// and taken along by the install copy, in real folders.
#include "sys/program_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/shortcut_installer.h"
#include "support/install_cleanup.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/shortcuts.h"

namespace nox {
namespace {

using test::ReadTestFile;
using test::TempFolder;
using test::WriteTestFile;

constexpr wchar_t kModule[] = L"noxwatch-window.so";

TEST(ProgramPartsTest, TheWindowModuleIsFoundBesideTheProgramElseInTheInstalledLibraryFolder) {
  const struct {
    const char* layout;
    bool beside;
    bool in_library_folder;
    const wchar_t* found;  // below the layout's root; null for none
  } cases[] = {
      {"beside", true, false, L"bin\\noxwatch-window.so"},
      {"installed", false, true, L"lib\\noxwatch\\noxwatch-window.so"},
      {"both", true, true, L"bin\\noxwatch-window.so"},
      {"neither", false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    TempFolder root;
    ASSERT_EQ(sys::MakeDirectory(root / L"bin"), kOk);
    ASSERT_EQ(sys::MakeDirectory(root / L"lib"), kOk);
    ASSERT_EQ(sys::MakeDirectory(root / L"lib\\noxwatch"), kOk);
    // A folder of the module's name is no module.
    ASSERT_EQ(sys::MakeDirectory(root / L"lib\\noxwatch-window.so"), kOk);
    const std::wstring program = root / L"bin\\noxwatch";
    ASSERT_TRUE(WriteTestFile(program, "the program"));
    if (c.beside) {
      ASSERT_TRUE(WriteTestFile(root / L"bin\\noxwatch-window.so", "beside"));
    }
    if (c.in_library_folder) {
      ASSERT_TRUE(WriteTestFile(root / L"lib\\noxwatch\\noxwatch-window.so", "installed"));
    }
    const std::vector<std::wstring> expected =
        c.found ? std::vector<std::wstring>{root / c.found} : std::vector<std::wstring>{};
    EXPECT_EQ(sys::FindProgramParts(program), expected);
  }
}

class InstalledPartsTest : public testing::Test {
 protected:
  void SetUp() override {
    test::RemoveInstallCopy();
    ASSERT_EQ(ShortcutInstaller::InstallFolder(&install_folder_), kOk);
    ASSERT_FALSE(sys::PathExists(install_folder_)) << "an earlier test left the install folder";
  }
  void TearDown() override { test::RemoveInstallCopy(); }

  std::wstring install_folder_;
};

TEST_F(InstalledPartsTest, TheInstallCopyTakesTheWindowModuleAlongAndItsRemovalTakesItAway) {
  // The program as the package installs it: the module in the library folder.
  TempFolder root;
  ASSERT_EQ(sys::MakeDirectory(root / L"bin"), kOk);
  ASSERT_EQ(sys::MakeDirectory(root / L"lib"), kOk);
  ASSERT_EQ(sys::MakeDirectory(root / L"lib\\noxwatch"), kOk);
  const std::wstring program = root / L"bin\\noxwatch";
  ASSERT_TRUE(WriteTestFile(program, "the program"));
  ASSERT_TRUE(WriteTestFile(root / L"lib\\noxwatch\\noxwatch-window.so", "the window"));

  ASSERT_EQ(ShortcutInstaller().InstallCopy(program), kOk);
  const std::wstring installed = JoinPath(install_folder_, sys::kInstalledProgramName);
  EXPECT_EQ(ReadTestFile(installed), "the program");
  EXPECT_EQ(ReadTestFile(JoinPath(install_folder_, kModule)), "the window");
  EXPECT_EQ(sys::FindProgramParts(installed), std::vector<std::wstring>{JoinPath(install_folder_, kModule)});

  // Removed from the installed copy: the copy, its module and its folder go; the package's files stay.
  ASSERT_EQ(ShortcutInstaller().RemoveCopy(installed), kOk);
  EXPECT_FALSE(sys::PathExists(install_folder_));
  EXPECT_EQ(ReadTestFile(program), "the program");
  EXPECT_EQ(ReadTestFile(root / L"lib\\noxwatch\\noxwatch-window.so"), "the window");
}

}  // namespace
}  // namespace nox
