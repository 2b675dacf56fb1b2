// The install copy and its shortcuts against the real registry (the SQLite store on Linux,
// Wine's registry on Windows) and real folders: the Programs folder, menu and desktop of the
// platform (the test's own under Linux, the throw-away Wine prefix's under Wine). Every test
// starts without the install key's values and leaves nothing installed.
#include "settings/shortcut_installer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "settings/install_registration.h"
#include "support/install_cleanup.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/registry.h"
#include "sys/shortcuts.h"

namespace nox {
namespace {

using test::ReadTestFile;
using test::TempFolder;
using test::WriteTestFile;
using Tree = std::map<std::wstring, std::string>;

constexpr auto kMachine = sys::RegistryRoot::kLocalMachine;
constexpr char kProgramBytes[] = "MZ the program as the user downloaded it";

std::optional<std::uint32_t> Dword(const wchar_t* name) {
  sys::RegistryKey key;
  std::uint32_t value = 0;
  if (Failed(sys::RegistryKey::Open(kMachine, kInstallKey, false, &key)) || Failed(key.QueryDword(name, &value))) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::wstring> Text(const wchar_t* name) {
  sys::RegistryKey key;
  std::wstring value;
  if (Failed(sys::RegistryKey::Open(kMachine, kInstallKey, false, &key)) || Failed(key.QueryString(name, &value))) {
    return std::nullopt;
  }
  return value;
}

// Every file below `folder` with its content, by path relative to it.
Tree TreeOf(const std::wstring& folder, const std::wstring& prefix = {}) {
  Tree tree;
  for (const std::wstring& name : test::ListedNames(JoinPath(folder, L"*"))) {
    if (name == L"." || name == L"..") continue;
    const std::wstring path = JoinPath(folder, name);
    if (sys::IsDirectoryPath(path)) {
      tree.merge(TreeOf(path, prefix + name + L"\\"));
    } else {
      tree[prefix + name] = ReadTestFile(path);
    }
  }
  return tree;
}

class ShortcutInstallerTest : public testing::Test {
 protected:
  void SetUp() override {
    test::RemoveInstallCopy();
    ASSERT_EQ(ShortcutInstaller::InstallFolder(&install_folder_), kOk);
    ASSERT_FALSE(install_folder_.empty());
    installed_ = JoinPath(install_folder_, sys::kInstalledProgramName);
    ASSERT_FALSE(sys::PathExists(install_folder_)) << "an earlier test left the install folder";
    // A folder of the user's with the program among the user's own files.
    ASSERT_EQ(sys::MakeDirectory(user_ / L"photos"), kOk);
    ASSERT_TRUE(WriteTestFile(program_, kProgramBytes));
    ASSERT_TRUE(WriteTestFile(user_ / L"letter.doc", "the user's letter"));
    ASSERT_TRUE(WriteTestFile(user_ / L"photos\\holiday.jpg", "a photo"));
    ASSERT_TRUE(WriteTestFile(user_ / L"noxwatch.ini", "the user's own settings"));
    ASSERT_TRUE(WriteTestFile(user_ / L"readonly.txt", "kept as it is"));
    ASSERT_EQ(sys::SetAttributes(user_ / L"readonly.txt", sys::kAttrReadOnly), kOk);
    users_files_ = TreeOf(user_.path());
  }
  void TearDown() override {
    test::RemoveInstallCopy();
    static_cast<void>(sys::SetAttributes(user_ / L"readonly.txt", sys::kAttrNormal));
  }

  TempFolder user_;
  const std::wstring program_ = user_ / L"noxwatch.exe";
  std::wstring install_folder_;
  std::wstring installed_;
  Tree users_files_;
};

TEST_F(ShortcutInstallerTest, InstallingCopiesTheProgramRecordsItAndMakesTheShortcuts) {
  const std::vector<std::wstring> links = ShortcutInstaller::ShortcutPaths();
  ASSERT_EQ(links.size(), 3u);
  EXPECT_FALSE(ShortcutInstaller().IsInstalled());

  EXPECT_EQ(ShortcutInstaller().InstallCopy(program_), kOk);
  EXPECT_EQ(ReadTestFile(installed_), kProgramBytes);
  EXPECT_TRUE(ShortcutInstaller().IsInstalled());
  EXPECT_EQ(Dword(L"Type"), 1u);
  EXPECT_EQ(Text(L"OldPath"), program_);
  for (const std::wstring& link : links) EXPECT_TRUE(sys::PathExists(link)) << link;
  EXPECT_EQ(TreeOf(user_.path()), users_files_);

  // Again from the installed copy: nothing is lost, and the copy is its own old path.
  EXPECT_EQ(ShortcutInstaller().InstallCopy(installed_), kOk);
  EXPECT_EQ(ReadTestFile(installed_), kProgramBytes);
  EXPECT_EQ(Text(L"OldPath"), installed_);
}

TEST_F(ShortcutInstallerTest, RemovingFromTheInstalledCopyPutsItBackAndRemovesWhatTheInstallMade) {
  ASSERT_EQ(ShortcutInstaller().InstallCopy(program_), kOk);
  // The user has since deleted the download; the menu folder also holds a file of the user's.
  ASSERT_EQ(sys::RemoveFile(program_), kOk);
  std::wstring menu;
  ASSERT_EQ(ShortcutInstaller::MenuFolder(&menu), kOk);
  const std::wstring users_link = JoinPath(menu, L"notes.txt");
  ASSERT_TRUE(WriteTestFile(users_link, "the user's note"));

  EXPECT_EQ(ShortcutInstaller().RemoveCopy(installed_), kOk);
  EXPECT_EQ(TreeOf(user_.path()), users_files_);
  for (const std::wstring& link : ShortcutInstaller::ShortcutPaths()) EXPECT_FALSE(sys::PathExists(link)) << link;
  EXPECT_FALSE(sys::PathExists(install_folder_));
  EXPECT_EQ(ReadTestFile(users_link), "the user's note");
  EXPECT_EQ(Dword(L"Type"), 0u);
  EXPECT_EQ(Text(L"OldPath"), L"");
  EXPECT_FALSE(ShortcutInstaller().IsInstalled());
  ASSERT_EQ(sys::RemoveFile(users_link), kOk);
}

// Whatever "OldPath" says and wherever the program runs from, a removal never touches a file
// it did not make: the user's folder keeps every file, and a file at "OldPath" is never replaced.
TEST_F(ShortcutInstallerTest, RemovingLeavesEveryFileOfTheUsersFolder) {
  TempFolder elsewhere;
  const std::wstring moved_away = elsewhere / L"noxwatch.exe";
  const struct {
    const char* what;
    std::wstring old_path;
    bool from_installed_copy;
    bool copied_back_to_old_path;
  } cases[] = {
      {"run from the user's folder, recorded elsewhere", moved_away, false, true},
      {"run from the user's folder, recorded there", program_, false, false},
      {"run from the installed copy, the user's file at the old path", program_, true, false},
      {"run from the user's folder, nothing recorded", L"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ShortcutInstaller().InstallCopy(program_), kOk);
    ASSERT_EQ(ShortcutInstaller().SetTypeAndOldPath(1, c.old_path), kOk);
    ASSERT_TRUE(WriteTestFile(program_, "now a different file of the user's"));
    Tree expected = TreeOf(user_.path());

    EXPECT_EQ(ShortcutInstaller().RemoveCopy(c.from_installed_copy ? installed_ : program_), kOk);
    EXPECT_EQ(TreeOf(user_.path()), expected);
    EXPECT_EQ(ReadTestFile(moved_away), c.copied_back_to_old_path ? "now a different file of the user's" : "");
    EXPECT_EQ(sys::PathExists(install_folder_), !c.from_installed_copy);
    EXPECT_EQ(Dword(L"Type"), 0u);

    ASSERT_TRUE(WriteTestFile(program_, kProgramBytes));
    static_cast<void>(sys::RemoveFile(moved_away));
    static_cast<void>(sys::RemoveFile(installed_));
    static_cast<void>(sys::RemoveEmptyDirectory(install_folder_));
  }
}

TEST_F(ShortcutInstallerTest, OnlyDrivePathsAreRecordedAsOldPath) {
  ShortcutInstaller installer;
  ASSERT_EQ(installer.SetTypeAndOldPath(1, L"D:\\tools\\noxwatch.exe"), kOk);
  const struct {
    std::wstring path;
    Status status;
    std::wstring recorded;
  } cases[] = {
      {L"\\\\server\\share\\noxwatch.exe", kFail, L"D:\\tools\\noxwatch.exe"},
      {L"noxwatch.exe", kFail, L"D:\\tools\\noxwatch.exe"},
      {L"E:\\noxwatch.exe", kOk, L"E:\\noxwatch.exe"},
      {L"", kOk, L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installer.SetTypeAndOldPath(1, c.path), c.status) << c.path;
    EXPECT_EQ(Text(L"OldPath"), c.recorded) << c.path;
    EXPECT_EQ(Dword(L"Type"), 1u);
  }
  std::wstring old_path;
  for (const wchar_t* too_short : {L"", L"C:"}) {
    sys::RegistryKey key;
    ASSERT_EQ(sys::RegistryKey::Open(kMachine, kInstallKey, true, &key), kOk);
    ASSERT_EQ(key.SetString(L"OldPath", too_short), kOk);
    EXPECT_EQ(installer.ReadOldPath(&old_path), kFail) << too_short;
  }
}

TEST_F(ShortcutInstallerTest, RegistrationMarksOnlyTheFirstStart) {
  EXPECT_EQ(RegisterInstall(program_), kOk);
  EXPECT_EQ(Dword(L"noxwatch.exe"), 1u);
  EXPECT_EQ(Dword(L"KillRunOnceComplete"), 1u);
  EXPECT_EQ(Text(L"Path"), user_.path());
  EXPECT_EQ(RegisterInstall(installed_), kFalse);
  EXPECT_EQ(Text(L"Path"), install_folder_);
  EXPECT_EQ(Dword(L"Type"), std::nullopt);
}

}  // namespace
}  // namespace nox
