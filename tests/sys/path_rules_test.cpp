// Windows path rules: normalisation, case folding, reserved names and wildcards.
#include "sys/path_rules.h"

#include <gtest/gtest.h>

namespace nox {
namespace {

struct NormaliseCase {
  const wchar_t* input;
  const wchar_t* expected;  // null: refused
};

TEST(ParseDrivePathTest, ResolvesAsWindowsDoes) {
  const NormaliseCase cases[] = {
      {L"E:/a/./b/../c", L"E:\\a\\c"},
      {L"e:\\", L"E:\\"},
      {L"E:\\..\\x", L"E:\\x"},
      {L"E:\\a\\..\\..\\..\\b", L"E:\\b"},
      {L"E:\\\\a//b\\", L"E:\\a\\b"},
      {L"E:\\dir. \\file.txt. .", L"E:\\dir\\file.txt"},
      {L"E:\\a\\...\\b", L"E:\\a\\b"},
      {L"\\\\?\\E:\\con.", L"E:\\con."},
      {L"\\\\?\\E:\\dir \\x", L"E:\\dir \\x"},
      {L"\\\\?\\E:\\a/b", L"E:\\a/b"},
      {L"\\\\?\\E:\\a\\..\\b", nullptr},
      {L"\\\\?\\E:/a", nullptr},
      {L"dir\\file", nullptr},
      {L"\\dir\\file", nullptr},
      {L"E:", nullptr},
      {L"E:file", nullptr},
      {L"\\\\server\\share\\x", nullptr},
      {L"\\\\.\\E:", nullptr},
      {L"1:\\x", nullptr},
      {L"E:\\a*b", nullptr},
      {L"E:\\a:stream", nullptr},
      {L"", nullptr},
  };
  for (const NormaliseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    DrivePath parsed;
    const bool ok = ParseDrivePath(c.input, &parsed);
    ASSERT_EQ(ok, c.expected != nullptr);
    if (ok) {
      EXPECT_EQ(FormatDrivePath(parsed), c.expected);
    }
  }
}

TEST(ParseDrivePathTest, LongPathsAreLeftToCallers) {
  const std::wstring long_name(300, L'a');
  DrivePath parsed;
  ASSERT_TRUE(ParseDrivePath(L"E:\\" + long_name, &parsed));
  EXPECT_GT(FormatDrivePath(parsed).size(), kMaxPath);
}

TEST(FoldCaseTest, FoldsTheScriptsWindowsFolds) {
  const std::pair<wchar_t, wchar_t> cases[] = {
      {L'a', L'A'},      {L'Z', L'Z'},      {L'1', L'1'},      {0xE9, 0xC9},      // é
      {0xF7, 0xF7},      {0xFF, 0x178},     {0x101, 0x100},    {0x13A, 0x139},    // ĺ
      {0x17E, 0x17D},    {0x3B1, 0x391},    {0x3C2, 0x3A3},    {0x3AC, 0x386},    // ά
      {0x3CE, 0x38F},    {0x436, 0x416},    {0x451, 0x401},    {0x461, 0x460},    // ѡ
      {0x4C2, 0x4C1},    {0xFF41, 0xFF21},  {0xFF5A, 0xFF3A},  {0x4E2D, 0x4E2D},  // 中
  };
  for (const auto& [lower, upper] : cases) {
    EXPECT_EQ(static_cast<int>(FoldCase(lower)), static_cast<int>(upper)) << std::hex << static_cast<int>(lower);
  }
}

TEST(FoldCaseTest, ComparisonsIgnoreCase) {
  EXPECT_TRUE(EqualsNoCase(L"AUTORUN.INF", L"autorun.inf"));
  EXPECT_TRUE(EqualsNoCase(L"Привет", L"ПРИВЕТ"));
  EXPECT_FALSE(EqualsNoCase(L"abc", L"abcd"));
  EXPECT_LT(CompareNoCase(L"abc", L"ABD"), 0);
  EXPECT_GT(CompareNoCase(L"abcd", L"ABC"), 0);
  EXPECT_EQ(FindNoCase(L"C:\\Windows\\System32", L"SYSTEM32"), 11u);
  EXPECT_EQ(FindNoCase(L"abc", L"abcd"), std::wstring_view::npos);
  EXPECT_EQ(ToUpperCase(L"ｑuorvel.exe"), L"ＱUORVEL.EXE");
}

TEST(ReservedDeviceNameTest, KnowsTheDeviceNames) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"con", true},   {L"CON.txt", true}, {L"Nul", true},     {L"aux.", true},  {L"prn", true},
      {L"com1", true},  {L"LPT9", true},    {L"con .x", true},  {L"conx", false}, {L"com0", false},
      {L"com10", false}, {L"lpt", false},   {L"xcon", false},   {L"", false},
  };
  for (const auto& [name, reserved] : cases) EXPECT_EQ(IsReservedDeviceName(name), reserved) << std::wstring(name).size();
}

TEST(PlainPathReachesTest, OnlyWhatThePlainFormKeepsAsSpelt) {
  const struct {
    std::wstring path;
    bool reaches;
  } cases[] = {
      {L"E:\\dir\\file.txt", true},
      {L"E:\\", true},
      {L"E:\\aux\\file.txt", false},  // a device-named folder, too
      {L"E:\\dir\\aux.exe", false},
      {L"E:\\dir\\COM1", false},
      {L"E:\\nul.txt", false},
      {L"E:\\dir.\\file", false},
      {L"E:\\dir\\file ", false},
      {L"E:\\dir \\file", false},
      {L"E:\\" + std::wstring(256, L'a'), true},   // 259 characters
      {L"E:\\" + std::wstring(257, L'a'), false},  // 260
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainPathReaches(c.path), c.reaches) << testing::PrintToString(c.path);
  }
}

TEST(PathPartsTest, SplitsAndJoins) {
  EXPECT_TRUE(IsDriveRoot(L"E:\\"));
  EXPECT_TRUE(IsDriveRoot(L"e:/"));
  EXPECT_FALSE(IsDriveRoot(L"E:"));
  EXPECT_FALSE(IsDriveRoot(L"E:\\a"));
  EXPECT_EQ(DriveLetterOf(L"e:\\x"), L'E');
  EXPECT_EQ(DriveLetterOf(L"\\\\?\\f:\\x"), L'F');
  EXPECT_EQ(DriveLetterOf(L"\\\\server\\x"), 0);
  EXPECT_EQ(FileNamePart(L"E:\\dir\\file.exe"), L"file.exe");
  EXPECT_EQ(FileNamePart(L"E:/dir/x"), L"x");
  EXPECT_EQ(FileNamePart(L"name"), L"name");
  EXPECT_EQ(ParentPart(L"E:\\dir\\file.exe"), L"E:\\dir");
  EXPECT_EQ(ParentPart(L"name"), L"");
  EXPECT_EQ(JoinPath(L"E:\\", L"x"), L"E:\\x");
  EXPECT_EQ(JoinPath(L"E:\\dir\\", L"\\x"), L"E:\\dir\\x");
  EXPECT_EQ(JoinPath(L"E:\\dir", L"x"), L"E:\\dir\\x");
}

TEST(MatchesWildcardTest, MatchesAsFindFirstFileDoes) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  };
  const Case cases[] = {
      {L"virus.EXE", L"*.exe", true},  {L"virus.exe.txt", L"*.exe", false}, {L"abc", L"a?c", true},
      {L"ac", L"a?c", false},          {L"abbc", L"a?c", false},            {L"README", L"*", true},
      {L"README", L"*.*", true},       {L"a.b.c", L"*.c", true},            {L"autorun.inf", L"AUTORUN.INF", true},
      {L"autorun.inf", L"autorun", false}, {L"abcabd", L"*abd", true},      {L"x", L"x*", true},
      {L"", L"*", true},               {L"ab", L"*?*?*", true},             {L"a", L"*?*?*", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << (&c - cases);
  }
}

}  // namespace
}  // namespace nox
