// The install's shortcuts read back through IShellLinkW, as the shell reads them: each starts
// the installed program with its arguments, and an existing read-only link is overwritten but
// keeps what it held besides its target.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings/shortcut_installer.h"
#include "support/install_cleanup.h"
#include "support/temp_folder.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/shortcuts.h"

namespace nox {
namespace {

struct ReleaseInterface {
  void operator()(IUnknown* object) const { object->Release(); }
};

struct Link {
  std::wstring path;
  std::wstring arguments;
  std::wstring description;
};

class ShellLinksTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    ASSERT_TRUE(test::WriteTestFile(program_, "MZ"));
    test::RemoveInstallCopy();
  }
  void TearDown() override {
    test::RemoveInstallCopy();
    ::CoUninitialize();
  }

  static std::unique_ptr<IShellLinkW, ReleaseInterface> NewLink() {
    IShellLinkW* link = nullptr;
    EXPECT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                             reinterpret_cast<void**>(&link))));
    return std::unique_ptr<IShellLinkW, ReleaseInterface>(link);
  }
  static std::unique_ptr<IPersistFile, ReleaseInterface> FileOf(IShellLinkW* link) {
    IPersistFile* file = nullptr;
    EXPECT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    return std::unique_ptr<IPersistFile, ReleaseInterface>(file);
  }
  static Link Read(const std::wstring& path) {
    const auto link = NewLink();
    Link read;
    if (FAILED(FileOf(link.get())->Load(path.c_str(), STGM_READ))) return read;
    wchar_t buffer[MAX_PATH] = {};
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) read.path = buffer;
    if (SUCCEEDED(link->GetArguments(buffer, MAX_PATH))) read.arguments = buffer;
    if (SUCCEEDED(link->GetDescription(buffer, MAX_PATH))) read.description = buffer;
    return read;
  }

  test::TempFolder folder_;
  const std::wstring program_ = folder_ / L"noxwatch.exe";
};

TEST_F(ShellLinksTest, TheThreeShortcutsStartTheInstalledProgram) {
  ASSERT_EQ(ShortcutInstaller().InstallCopy(program_), kOk);
  std::wstring install_folder;
  ASSERT_EQ(ShortcutInstaller::InstallFolder(&install_folder), kOk);
  const std::wstring installed = JoinPath(install_folder, L"noxwatch.exe");
  std::wstring menu;
  std::wstring desktop;
  ASSERT_EQ(sys::GetShortcutFolder(sys::ShortcutFolder::kMenu, &menu), kOk);
  ASSERT_EQ(sys::GetShortcutFolder(sys::ShortcutFolder::kDesktop, &desktop), kOk);
  const struct {
    std::wstring link;
    std::wstring arguments;
  } cases[] = {
      {menu + L"\\Quorvel\\Quorvel.lnk", L""},
      {menu + L"\\Quorvel\\安全打开U盘.lnk", L"/usb"},
      {desktop + L"\\安全打开U盘.lnk", L"/usb"},
  };
  for (const auto& c : cases) {
    const Link link = Read(c.link);
    EXPECT_TRUE(EqualsNoCase(link.path, installed)) << c.link << ": " << link.path;
    EXPECT_EQ(link.arguments, c.arguments) << c.link;
  }
  ASSERT_EQ(ShortcutInstaller().RemoveCopy(installed), kOk);
  for (const auto& c : cases) EXPECT_FALSE(sys::PathExists(c.link)) << c.link;
  EXPECT_TRUE(sys::PathExists(program_));
}

TEST_F(ShellLinksTest, AnExistingReadOnlyLinkIsOverwrittenAndKeepsItsDescription) {
  const std::wstring path = folder_ / L"Quorvel.lnk";
  {
    const auto link = NewLink();
    ASSERT_TRUE(SUCCEEDED(link->SetPath(L"C:\\old\\noxwatch.exe")));
    ASSERT_TRUE(SUCCEEDED(link->SetDescription(L"the user's words")));
    ASSERT_TRUE(SUCCEEDED(FileOf(link.get())->Save(path.c_str(), TRUE)));
  }
  ASSERT_EQ(sys::SetAttributes(path, sys::kAttrReadOnly), kOk);

  EXPECT_EQ(ShortcutInstaller::MakeShortcut(path, L"C:\\Program Files\\Vardenic\\NoxWatch\\noxwatch.exe", {L"/usb"}),
            kOk);
  const Link link = Read(path);
  EXPECT_EQ(link.path, L"C:\\Program Files\\Vardenic\\NoxWatch\\noxwatch.exe");
  EXPECT_EQ(link.arguments, L"/usb");
  EXPECT_EQ(link.description, L"the user's words");
}

}  // namespace
}  // namespace nox
