// Special folders of a mapped Windows installation: each folder is found at the place its
// Windows version uses, the newer layout wins where an installation has both, and a folder
// the installation lacks fails rather than naming a path that is not there.
#include "sys/special_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "support/process_environment.h"
#include "support/temp_folder.h"
#include "support/test_drives.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox::sys {
namespace {

class SpecialFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetLogonName(&user_), kOk); }

  void Make(std::wstring_view relative) {
    std::wstring path = root_.path();
    while (!relative.empty()) {
      const std::size_t end = relative.find(L'\\');
      path = JoinPath(path, relative.substr(0, end));
      static_cast<void>(MakeDirectory(path));
      relative = end == std::wstring_view::npos ? std::wstring_view() : relative.substr(end + 1);
    }
  }

  std::wstring Under(std::wstring_view relative) const { return JoinPath(root_.path(), relative); }

  test::TempFolder root_{test::FixedTestRoot()};
  test::ScopedEnvironmentVariable mapping_{"NOXWATCH_WINDOWS",
                                           std::string(root_.path().begin(), root_.path().end()) + "\\Windows"};
  std::wstring user_;
};

TEST_F(SpecialFoldersTest, NewerLayoutWinsOverTheOlderOne) {
  const std::wstring users = L"Users\\" + user_;
  const std::wstring roaming = users + L"\\AppData\\Roaming";
  const std::wstring start_menu = L"ProgramData\\Microsoft\\Windows\\Start Menu";
  for (const std::wstring& folder :
       {std::wstring(L"Windows"), std::wstring(L"Program Files\\Common Files"),
        std::wstring(L"Program Files (x86)\\Common Files"), users + L"\\Desktop",
        roaming + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
        users + L"\\AppData\\Local\\Microsoft\\Windows\\INetCache",
        users + L"\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files",
        start_menu + L"\\Programs\\Startup", std::wstring(L"Users\\Public\\Desktop"),
        L"Documents and Settings\\" + user_ + L"\\Application Data",
        std::wstring(L"Documents and Settings\\All Users\\Application Data")}) {
    Make(folder);
  }
  const std::pair<SpecialFolder, std::wstring> cases[] = {
      {SpecialFolder::kProgramFiles, L"Program Files (x86)"},
      {SpecialFolder::kProgramFilesCommon, L"Program Files (x86)\\Common Files"},
      {SpecialFolder::kProfile, users},
      {SpecialFolder::kDesktop, users + L"\\Desktop"},
      {SpecialFolder::kAppData, roaming},
      {SpecialFolder::kStartMenu, roaming + L"\\Microsoft\\Windows\\Start Menu"},
      {SpecialFolder::kPrograms, roaming + L"\\Microsoft\\Windows\\Start Menu\\Programs"},
      {SpecialFolder::kStartup, roaming + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {SpecialFolder::kInternetCache, users + L"\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
      {SpecialFolder::kCommonAppData, L"ProgramData"},
      {SpecialFolder::kCommonDesktop, L"Users\\Public\\Desktop"},
      {SpecialFolder::kCommonStartMenu, start_menu},
      {SpecialFolder::kCommonPrograms, start_menu + L"\\Programs"},
      {SpecialFolder::kCommonStartup, start_menu + L"\\Programs\\Startup"},
  };
  for (const auto& [folder, relative] : cases) {
    std::wstring path;
    ASSERT_EQ(GetSpecialFolder(folder, &path), kOk) << static_cast<int>(folder);
    EXPECT_EQ(path, Under(relative)) << static_cast<int>(folder);
  }
}

TEST_F(SpecialFoldersTest, MissingFolderFailsAndLeavesThePathAlone) {
  Make(L"Windows");
  Make(L"Documents and Settings\\" + user_);
  std::wstring path = L"untouched";
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kProgramFiles, &path), StatusFromWin32(win32_error::kPathNotFound));
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kAppData, &path), StatusFromWin32(win32_error::kPathNotFound));
  EXPECT_EQ(path, L"untouched");
  ASSERT_EQ(GetSpecialFolder(SpecialFolder::kProfile, &path), kOk);
  EXPECT_EQ(path, Under(L"Documents and Settings\\" + user_));
}

TEST_F(SpecialFoldersTest, NoInstallationNoFolders) {
  Make(L"Program Files");
  std::wstring path;
  // The Windows folder itself is missing.
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kProgramFiles, &path), StatusFromWin32(win32_error::kFileNotFound));
  test::ScopedEnvironmentVariable unmapped("NOXWATCH_WINDOWS", "");
  Make(L"Windows");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::kProgramFiles, &path), StatusFromWin32(win32_error::kFileNotFound));
}

}  // namespace
}  // namespace nox::sys
