// Profile strings read from real files, with the same expectations on both platforms: the
// system's reader on Windows (and Wine), our INI reader on Linux.
#include "sys/profile_strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "sys/codepage.h"
#include "sys/registry.h"

namespace nox::sys {
namespace {

// Each line sets up one reading rule. The commented line and the key above any section must never
// be found, and of the two open keys in [autorun] the first one wins, with the blanks around its
// name and value dropped. A matched pair of quotes is removed, while the lone quote before
// half.exe stays. The last section ends its lines with LF only and has no line end after its final
// value.
const std::string kIni =
    "; open=commented.exe\r\n"
    "open=before-any-section.exe\r\n"
    "[Other]\r\n"
    "open=other-section.exe\r\n"
    "[autorun]\r\n"
    "  OPEN  =  spaced.exe  \r\n"
    "open=second.exe\r\n"
    "Shell\\Open\\Command=\"quoted.exe\"\r\n"
    "shellexecute='single.exe'\r\n"
    "icon=\"half.exe\r\n"
    "action=\r\n"
    "long=" + std::string(300, 'L') + "\r\n"
    "[last]\n"
    "unix=lf-only.exe";

TEST(ProfileStringsTest, ReadsKeysAsTheSystemDoes) {
  test::TempFolder folder;
  const std::wstring path = folder / L"autorun.inf";
  ASSERT_TRUE(test::WriteTestFile(path, kIni));
  // Sections and keys are asked for in a different case than the file uses, so matching must
  // ignore case. The 300-character value is expected back cut to 259 characters.
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring value;
  } kCases[] = {
      {L"AutoRun", L"open", L"spaced.exe"},
      {L"other", L"OPEN", L"other-section.exe"},
      {L"AutoRun", L"shell\\open\\command", L"quoted.exe"},
      {L"AutoRun", L"ShellExecute", L"single.exe"},
      {L"AutoRun", L"icon", L"\"half.exe"},
      {L"AutoRun", L"action", L""},
      {L"AutoRun", L"missing", L""},
      {L"missing", L"open", L""},
      {L"AutoRun", L"long", std::wstring(259, L'L')},
      {L"last", L"unix", L"lf-only.exe"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(WideToUtf8(c.key));
    // Starts non-empty so that a read that finds nothing must clear the output, not just leave it
    // alone.
    std::wstring value = L"stale";
    // A key with an empty value, a missing key and a missing section all give kFalse; callers
    // cannot tell them apart by the status.
    EXPECT_EQ(ReadProfileString(path, c.section, c.key, &value), c.value.empty() ? kFalse : kOk);
    EXPECT_EQ(value, c.value);
  }
}

TEST(ProfileStringsTest, ReadsUnicodeFilesByTheirByteOrderMarks) {
  test::TempFolder folder;
  const std::wstring value = L"\x5220\x9664.exe";
  const std::wstring text = L"[AutoRun]\r\nopen=" + value + L"\r\n";
  // The encoder ends the text with a two-byte zero. The UTF-16 case cuts those two bytes off, so
  // the file holds only the mark and the text.
  const std::vector<std::uint8_t> utf16 = EncodeRegistryString(text);
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"UTF-16LE", std::string("\xFF\xFE") + std::string(utf16.begin(), utf16.end() - 2)},
      {"UTF-8", "\xEF\xBB\xBF" + WideToUtf8(text)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = folder / L"autorun.inf";
    ASSERT_TRUE(test::WriteTestFile(path, c.bytes));
    std::wstring read;
    EXPECT_EQ(ReadProfileString(path, L"AutoRun", L"open", &read), kOk);
    EXPECT_EQ(read, value);
  }
}

TEST(ProfileStringsTest, MissingFileReadsEmpty) {
  test::TempFolder folder;
  std::wstring value = L"stale";
  EXPECT_EQ(ReadProfileString(folder / L"none.inf", L"AutoRun", L"open", &value), kFalse);
  EXPECT_EQ(value, L"");
}

}  // namespace
}  // namespace nox::sys
