// The autorun.inf analysis on real files of the removable test drive: which key wins, that the
// file itself always goes, and that no target off the drive is ever removed.
#include <gtest/gtest.h>

#include <string>

#include "clean/autorun_analyzer.h"
#include "clean/disinfection_fixture.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox::test {
namespace {

TEST(StaysOnDriveTest, ValuesThatCouldLeaveTheDriveAreRefused) {
  const struct {
    const wchar_t* value;
    bool stays;
  } kCases[] = {
      {L"worm.exe", true},
      {L"dir\\worm.exe", true},
      {L"worm.exe -run now", true},
      {L"..worm.exe", true},
      {L".\\worm.exe", true},
      {L"..\\worm.exe", false},
      {L"dir\\..\\..\\worm.exe", false},
      {L"dir/../worm.exe", false},
      {L"dir\\...\\worm.exe", false},
      {L"dir\\. .\\worm.exe", false},
      {L"dir\\.. \\worm.exe", false},
      {L"C:\\Windows\\explorer.exe", false},
      {L"dir\\C:\\x.exe", false},
      {L"worm.exe:stream", false},
      {L"\\Windows\\explorer.exe", false},
      {L"\\\\server\\share\\x.exe", false},
      {L"\\\\?\\C:\\x.exe", false},
      {L"\\\\.\\PhysicalDrive0", false},
      {L"/etc/passwd", false},
      {L"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(StaysOnDrive(c.value), c.stays) << sys::WideToUtf8(c.value);
}

using AutorunAnalyzerTest = DisinfectionTest;

TEST_F(AutorunAnalyzerTest, FirstKeyWinsAndTheFileItselfAlwaysGoes) {
  const std::string here = sys::WideToUtf8(std::wstring(FileNamePart(root_.path()))) + "\\";
  const struct {
    const char* what;
    std::string ini;
    bool a_kept;
    bool b_kept;
  } kCases[] = {
      {"open before shell\\open\\command", "[autorun]\r\nshell\\open\\command=" + here + "b.exe\r\nOpen = " + here + "a.exe\r\n", false, true},
      {"shellexecute", "[AutoRun]\nShellExecute=" + here + "b.exe\n", true, false},
      {"shell\\explore\\command", "[AutoRun]\nshell\\explore\\command=" + here + "b.exe\n", true, false},
      {"other section", "[other]\nopen=" + here + "a.exe\n", true, true},
      {"no keys", "garbage\x01\xff without any section", true, true},
      {"a value with arguments", "[AutoRun]\nopen=" + here + "a.exe /go\n", true, true},
      {"a missing target", "[AutoRun]\nopen=" + here + "gone.exe\n", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::wstring a = MakeFile(L"a.exe", ProgramImage());
    const std::wstring b = MakeFile(L"b.exe", ProgramImage());
    const std::wstring inf = MakeFile(L"autorun.inf", c.ini);

    EXPECT_EQ(AnalyseAutorun(scan_.context, inf), kFail);

    EXPECT_FALSE(sys::PathExists(inf));
    EXPECT_EQ(sys::PathExists(a), c.a_kept);
    EXPECT_EQ(sys::PathExists(b), c.b_kept);
  }
}

TEST_F(AutorunAnalyzerTest, TargetsOffTheDriveAreKept) {
  // A file of the same name at the drive's root is what a climbing value would reach.
  TempFolder outside{RemovableTestRoot()};
  const std::string outside_name = sys::WideToUtf8(std::wstring(FileNamePart(outside.path())));
  ASSERT_TRUE(WriteTestFile(outside / L"keep.exe", ProgramImage()));
  const std::string here = sys::WideToUtf8(std::wstring(FileNamePart(root_.path())));
  for (const std::string& value : {here + "\\..\\" + outside_name + "\\keep.exe",
                                   here + "/../" + outside_name + "/keep.exe",
                                   "\\" + outside_name + "\\keep.exe",
                                   "E:\\" + outside_name + "\\keep.exe",
                                   "\\\\?\\E:\\" + outside_name + "\\keep.exe"}) {
    SCOPED_TRACE(value);
    const std::wstring inf = MakeFile(L"autorun.inf", "[AutoRun]\r\nopen=" + value + "\r\n");
    static_cast<void>(AnalyseAutorun(scan_.context, inf));
    EXPECT_FALSE(sys::PathExists(inf));
    EXPECT_TRUE(sys::PathExists(outside / L"keep.exe"));
  }
}

}  // namespace
}  // namespace nox::test
