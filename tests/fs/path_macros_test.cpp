// Path macros: the split and the backslash rules on their own, then every macro against the
// machine's real folders. Where the system has a Windows folder of its own (Windows, Wine)
// the expected folders are the ones its environment names; elsewhere a Windows installation
// is built in a test folder and named through NOXWATCH_WINDOWS.
#include "fs/path_macros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/volume_facts.h"
#include "support/process_environment.h"
#include "support/temp_folder.h"
#include "support/test_drives.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/registry.h"
#include "sys/special_folders.h"
#include "sys/status.h"
#include "sys/system_paths.h"

namespace nox {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring Wide(const char* text) {
  return text == nullptr ? std::wstring() : std::wstring(text, text + std::strlen(text));
}

// Expands with room to spare, so that only the macro decides the outcome.
Status Expand(std::wstring_view text, std::wstring* out) { return ExpandPathMacros(text, out, 4096); }

TEST(PathMacroSplitTest, SplitsAroundTheLastMacro) {
  struct Case {
    const wchar_t* text;
    const wchar_t* prefix;
    const wchar_t* name;
    const wchar_t* suffix;
  };
  const Case cases[] = {
      {L"%windir%\\system32", L"", L"windir", L"\\system32"},
      {L"%%a%", L"%", L"a", L""},
      {L"%a%\\%b%", L"%a%\\", L"b", L""},
      {L"x%ab%%c", L"x", L"ab", L"%c"},
      {L"%x%%", L"", L"x", L"%"},
      {L"%a%b%c", L"%a", L"b", L"c"},
      {L"%%%", L"", L"%", L""},
  };
  for (const Case& c : cases) {
    MacroSplit split;
    ASSERT_TRUE(SplitPathMacro(c.text, &split)) << Narrow(c.text);
    EXPECT_EQ(split.prefix, c.prefix) << Narrow(c.text);
    EXPECT_EQ(split.name, c.name) << Narrow(c.text);
    EXPECT_EQ(split.suffix, c.suffix) << Narrow(c.text);
  }
  for (const wchar_t* text : {L"", L"C:\\plain", L"%", L"%a", L"%%", L"a%%b"}) {
    MacroSplit split;
    EXPECT_FALSE(SplitPathMacro(text, &split)) << Narrow(text);
  }
}

TEST(PathMacroSplitTest, OneBackslashWhereValueAndSuffixMeet) {
  struct Case {
    const wchar_t* value;
    const wchar_t* suffix;
    const wchar_t* joined;
  };
  const Case cases[] = {
      {L"C:\\W", L"\\a", L"p C:\\W\\a"},  {L"C:\\W", L"a", L"p C:\\W\\a"},  {L"C:\\W\\", L"\\a", L"p C:\\W\\a"},
      {L"C:\\W\\", L"a", L"p C:\\W\\a"}, {L"C:\\W", L"", L"p C:\\W\\"},     {L"C:\\W\\", L"", L"p C:\\W\\"},
      {L"", L"\\a", L"p \\a"},           {L"", L"", L"p \\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinMacroValue(L"p ", c.value, c.suffix), c.joined) << Narrow(c.value) << " + " << Narrow(c.suffix);
  }
}

TEST(PathMacroTest, TextWithoutMacroOrWithOverlongFieldsIsRefused) {
  const std::wstring prefix(kMacroPrefixMax, L'p');
  const std::wstring name(kMacroNameMax, L'n');
  const std::wstring suffix = L"\\" + std::wstring(kMacroSuffixMax - 1, L's');
  std::wstring out;
  ASSERT_EQ(Expand(prefix + L"%" + name + L"%" + suffix, &out), kOk);
  EXPECT_EQ(out, prefix + suffix);

  const std::wstring long_name = L"%" + name + L"n%";
  const std::wstring long_suffix = L"%nosuch%" + suffix + L"s";
  for (const std::wstring& text : {std::wstring(L"C:\\no\\macro"), std::wstring(L"%windir"),
                                   std::wstring(L"prefix:\\%windir%"), long_name, long_suffix}) {
    std::wstring out = L"stale";
    EXPECT_EQ(Expand(text, &out), kMacroNotExpanded) << Narrow(text);
    EXPECT_EQ(out, L"");
  }
}

TEST(PathMacroTest, NameOutsideTheTableExpandsToNothing) {
  std::wstring out;
  ASSERT_EQ(Expand(L"%nosuch%\\a", &out), kOk);
  EXPECT_EQ(out, L"\\a");
  ASSERT_EQ(Expand(L"%%a%", &out), kOk);
  EXPECT_EQ(out, L"%\\");
}

TEST(PathMacroTest, ResultMustLeaveRoomForTheTerminator) {
  std::wstring out = L"stale";
  EXPECT_EQ(ExpandPathMacros(L"%nosuch%\\abc", &out, 4), kMacroNotExpanded);
  EXPECT_EQ(out, L"");
  ASSERT_EQ(ExpandPathMacros(L"%nosuch%\\abc", &out, 5), kOk);
  EXPECT_EQ(out, L"\\abc");
}

TEST(PathMacroTest, DiskIsTheFirstRemovableDrive) {
  std::wstring drive;
  ASSERT_TRUE(Succeeded(FindFirstRemovableDrive(&drive)));
  std::wstring out;
  ASSERT_EQ(Expand(L"%DISK%\\autorun.inf", &out), kOk);
  EXPECT_EQ(out, drive + L"\\autorun.inf");

  test::ScopedNoRemovableDrive no_removable;
  if (!no_removable.active()) return;
  ASSERT_EQ(Expand(L"%disk%\\autorun.inf", &out), kOk);
  EXPECT_EQ(out, L"\\autorun.inf");
}

TEST(PathMacroTest, DotIsTheProgramFolder) {
  std::wstring program;
  ASSERT_EQ(sys::GetProgramPath(&program), kOk);
  std::wstring out;
  ASSERT_EQ(Expand(L"%.%\\BackFiles", &out), kOk);
  EXPECT_EQ(out, std::wstring(ParentPart(program)) + L"\\BackFiles");
}

// The messenger's install folders come from the registry; the value is another product's,
// so its size and type are checked.
class QqMacroTest : public ::testing::Test {
 protected:
  static constexpr wchar_t kKey[] = L"SOFTWARE\\TENCENT\\QQ2009";
  void SetUp() override { static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kKey)); }
  void TearDown() override { static_cast<void>(sys::DeleteRegistryKey(sys::RegistryRoot::kLocalMachine, kKey)); }

  void SetInstall(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    sys::RegistryKey key;
    ASSERT_EQ(sys::RegistryKey::Create(sys::RegistryRoot::kLocalMachine, kKey, &key), kOk);
    ASSERT_EQ(key.SetValue(L"Install", type, data), kOk);
  }
};

TEST_F(QqMacroTest, InstallValueNamesTheFolder) {
  std::wstring out = L"untouched";
  EXPECT_EQ(Expand(L"%qq09%\\QQ.exe", &out), StatusFromWin32(win32_error::kFileNotFound));
  EXPECT_EQ(out, L"untouched");

  SetInstall(sys::kRegSz, sys::EncodeRegistryString(L"D:\\Tencent\\QQ\\"));
  ASSERT_EQ(Expand(L"%QQ09%\\Bin\\QQ.exe", &out), kOk);
  EXPECT_EQ(out, L"D:\\Tencent\\QQ\\Bin\\QQ.exe");
  ASSERT_EQ(Expand(L"%qq09%", &out), kOk);
  EXPECT_EQ(out, L"D:\\Tencent\\QQ\\");
}

TEST_F(QqMacroTest, ValueBeyondTheBufferOrNotTextFails) {
  // 255 characters and the terminator fill 512 bytes exactly; one more does not fit.
  SetInstall(sys::kRegSz, sys::EncodeRegistryString(L"D:\\" + std::wstring(252, L'q')));
  std::wstring out;
  EXPECT_EQ(Expand(L"%qq09%\\x", &out), kOk);
  SetInstall(sys::kRegSz, sys::EncodeRegistryString(L"D:\\" + std::wstring(253, L'q')));
  EXPECT_EQ(Expand(L"%qq09%\\x", &out), StatusFromWin32(win32_error::kMoreData));
  SetInstall(sys::kRegDword, {1, 0, 0, 0});
  EXPECT_EQ(Expand(L"%qq09%\\x", &out), StatusFromWin32(win32_error::kInvalidDatatype));
}

// The folders one Windows installation gives the macros, by macro name.
using Folders = std::map<std::wstring, std::wstring>;

// Creates `path` and the folders on the way down from `base`.
void MakeFolders(const std::wstring& base, std::wstring_view relative) {
  std::wstring path = base;
  while (!relative.empty()) {
    const std::size_t end = relative.find(L'\\');
    path = JoinPath(path, relative.substr(0, end));
    static_cast<void>(sys::MakeDirectory(path));
    relative = end == std::wstring_view::npos ? std::wstring_view() : relative.substr(end + 1);
  }
}

bool SystemHasWindowsFolder() {
  test::ScopedEnvironmentVariable no_mapping("NOXWATCH_WINDOWS", "");
  std::wstring windows;
  return Succeeded(sys::GetWindowsFolder(&windows));
}

class PathMacroFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SystemHasWindowsFolder()) {
      FoldersFromEnvironment();
    } else {
      BuildInstallation();
    }
  }

  // What Windows (and Wine) tell a process about its folders.
  void FoldersFromEnvironment() {
    const std::wstring windows = Wide(std::getenv("WINDIR"));
    ASSERT_FALSE(windows.empty());
    folders_ = {
        {L"windir", windows},
        {L"sys32dir", windows + L"\\system32"},
        {L"programfiles", Wide(std::getenv("ProgramFiles"))},
        {L"commonfiles", Wide(std::getenv("CommonProgramFiles"))},
        {L"currentuser", Wide(std::getenv("USERNAME"))},
        {L"profile", Wide(std::getenv("USERPROFILE"))},
        {L"appdata", Wide(std::getenv("APPDATA"))},
    };
  }

  // A Windows XP installation inside a test folder: the folders of its drive root sit beside
  // its Windows folder.
  void BuildInstallation() {
    ASSERT_FALSE(test::FixedTestRoot().empty());
    root_ = std::make_unique<test::TempFolder>(test::FixedTestRoot());
    std::wstring user;
    ASSERT_EQ(sys::GetLogonName(&user), kOk);
    const std::wstring root = root_->path();
    const std::wstring profile = JoinPath(root, L"Documents and Settings\\" + user);
    const std::wstring all_users = JoinPath(root, L"Documents and Settings\\All Users");
    const std::wstring windows = JoinPath(root, L"WINDOWS");
    for (const wchar_t* folder : {L"WINDOWS\\system32", L"WINDOWS\\Temp", L"Program Files\\Common Files",
                                  L"Documents and Settings\\All Users\\Application Data",
                                  L"Documents and Settings\\All Users\\Desktop",
                                  L"Documents and Settings\\All Users\\Start Menu\\Programs\\Startup"}) {
      MakeFolders(root, folder);
    }
    for (const wchar_t* folder : {L"Desktop", L"Application Data", L"Start Menu\\Programs\\Startup",
                                  L"Local Settings\\Temporary Internet Files"}) {
      MakeFolders(root, L"Documents and Settings\\" + user + L"\\" + folder);
    }
    mapping_ = std::make_unique<test::ScopedEnvironmentVariable>("NOXWATCH_WINDOWS", Narrow(windows));

    folders_ = {
        {L"windir", windows},
        {L"systemroot", windows},
        {L"sys32dir", windows + L"\\system32"},
        {L"rootdriver", root.substr(0, 2)},
        {L"programfiles", JoinPath(root, L"Program Files")},
        {L"commonfiles", JoinPath(root, L"Program Files\\Common Files")},
        {L"currentuser", user},
        {L"profile", profile},
        {L"userprofile", profile},
        {L"desktop", profile + L"\\Desktop"},
        {L"appdata", profile + L"\\Application Data"},
        {L"startmenu", profile + L"\\Start Menu"},
        {L"programs", profile + L"\\Start Menu\\Programs"},
        {L"startup", profile + L"\\Start Menu\\Programs\\Startup"},
        {L"IECache", profile + L"\\Local Settings\\Temporary Internet Files"},
        {L"tmp", profile + L"\\Local Settings\\Temp"},
        {L"temp", profile + L"\\Local Settings\\Temp"},
        {L"commonappdata", all_users + L"\\Application Data"},
        {L"commonprofiles", all_users},
        {L"commondesktop", all_users + L"\\Desktop"},
        {L"commonstartmenu", all_users + L"\\Start Menu"},
        {L"commonprograms", all_users + L"\\Start Menu\\Programs"},
        {L"commonstartup", all_users + L"\\Start Menu\\Programs\\Startup"},
        {L"systmp", windows + L"\\Temp"},
        {L"systemp", windows + L"\\Temp"},
    };
  }

  Folders folders_;
  std::unique_ptr<test::TempFolder> root_;
  std::unique_ptr<test::ScopedEnvironmentVariable> mapping_;
};

TEST_F(PathMacroFoldersTest, EveryMacroNamesItsFolder) {
  for (const auto& [name, folder] : folders_) {
    ASSERT_FALSE(folder.empty()) << Narrow(name);
    std::wstring out;
    ASSERT_EQ(Expand(L"%" + name + L"%\\x.exe", &out), kOk) << Narrow(name);
    EXPECT_TRUE(EqualsNoCase(out, folder + L"\\x.exe")) << Narrow(name) << ": " << Narrow(out);
  }
}

TEST_F(PathMacroFoldersTest, BackslashRulesAndCaseOfTheName) {
  const std::wstring windows = folders_.at(L"windir");
  const std::wstring system = folders_.at(L"sys32dir");
  std::wstring out;
  ASSERT_EQ(Expand(L"%windir%\\system32\\x.exe", &out), kOk);
  EXPECT_TRUE(EqualsNoCase(out, windows + L"\\system32\\x.exe")) << Narrow(out);
  ASSERT_EQ(Expand(L"%WinDir%system32", &out), kOk);
  EXPECT_TRUE(EqualsNoCase(out, windows + L"\\system32")) << Narrow(out);
  ASSERT_EQ(Expand(L"%SYS32DIR%", &out), kOk);
  EXPECT_TRUE(EqualsNoCase(out, system + L"\\")) << Narrow(out);
  ASSERT_EQ(Expand(L"%rootdriver%\\autorun.inf", &out), kOk);
  EXPECT_TRUE(EqualsNoCase(out, windows.substr(0, 2) + L"\\autorun.inf")) << Narrow(out);
  // Only the last macro is expanded; the first stays in the prefix.
  ASSERT_EQ(Expand(L"%a%\\%windir%", &out), kOk);
  EXPECT_TRUE(EqualsNoCase(out, L"%a%\\" + windows + L"\\")) << Narrow(out);
}

TEST_F(PathMacroFoldersTest, ResultThatDoesNotFitIsRefused) {
  const std::wstring expected = folders_.at(L"windir") + L"\\x";
  std::wstring out;
  EXPECT_EQ(ExpandPathMacros(L"%windir%\\x", &out, expected.size()), kMacroNotExpanded);
  EXPECT_EQ(ExpandPathMacros(L"%windir%\\x", &out, expected.size() + 1), kOk);
}

// Without a Windows installation every folder lookup fails, each macro with its own code, and
// the output is left alone.
TEST(PathMacroUnmappedTest, FailedLookupsGiveTheirCodes) {
  if (SystemHasWindowsFolder()) GTEST_SKIP() << "this system has a Windows folder of its own";
  test::ScopedEnvironmentVariable no_mapping("NOXWATCH_WINDOWS", "");
  const Status not_found = StatusFromWin32(win32_error::kFileNotFound);
  const std::pair<const wchar_t*, Status> cases[] = {
      {L"%windir%\\a", not_found},      {L"%sys32dir%\\a", not_found},   {L"%rootdriver%\\a", not_found},
      {L"%programfiles%\\a", kMacroProgramFilesFailed},                  {L"%profile%\\a", kMacroProfileFailed},
      {L"%userprofile%\\a", not_found}, {L"%appdata%\\a", not_found},    {L"%commonprofiles%\\a", not_found},
      {L"%tmp%\\a", not_found},         {L"%systmp%\\a", kMacroSysTmpFailed},
      {L"%systemp%\\a", kMacroSysTempFailed},
  };
  for (const auto& [text, code] : cases) {
    std::wstring out = L"untouched";
    EXPECT_EQ(Expand(text, &out), code) << Narrow(text);
    EXPECT_EQ(out, L"untouched");
  }
}

}  // namespace
}  // namespace nox
