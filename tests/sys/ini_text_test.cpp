// The portable INI reader's decoding and its answers on text a worm could write.
#include "sys/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/codepage.h"

namespace nox::sys {
namespace {

std::wstring Decode(const std::string& bytes) {
  return DecodeIniText({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(IniTextTest, DecodesByByteOrderMarkThenUtf8ThenTheCodePage) {
  EXPECT_EQ(Decode(std::string("\xFF\xFE[\0a\0]\0", 8)), L"[a]");
  EXPECT_EQ(Decode(std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6)), L"\U0001F600");
  EXPECT_EQ(Decode("\xEF\xBB\xBFopen=\xC3\xA9"), L"open=\x00E9");
  EXPECT_EQ(Decode("open=\xC3\xA9"), L"open=\x00E9");
  EXPECT_EQ(Decode("open=\xE9"), AnsiToWide("open=\xE9"));
  EXPECT_EQ(Decode(""), L"");
  EXPECT_EQ(Decode("\xFF"), AnsiToWide("\xFF"));
}

TEST(IniTextTest, FindsTheFirstMatchingKeyOfTheSection) {
  const struct {
    const wchar_t* text;
    const wchar_t* section;
    const wchar_t* key;
    std::wstring value;
  } kCases[] = {
      {L"[AutoRun]\nopen=a\nopen=b", L"autorun", L"OPEN", L"a"},
      {L"[a]\nk=1\n[b]\nk=2\n[a]\nj=3", L"a", L"j", L"3"},
      {L"[a]\n;k=1\nk=2", L"a", L"k", L"2"},
      {L"[a]\n k = v w \t\r\n", L"a", L"k", L"v w"},
      {L"k=outside\n[a]", L"a", L"k", L""},
      {L"[a\nk=unclosed", L"a", L"k", L"unclosed"},
      {L"[a]\nk", L"a", L"k", L""},
      {L"[a]\nk=\"\"", L"a", L"k", L""},
      {L"[a]\nk=\"", L"a", L"k", L"\""},
      {L"[a]\nk=x=y", L"a", L"k", L"x=y"},
      {L"[a]\nshell\\open\\command=run", L"a", L"Shell\\Open\\Command", L"run"},
      {L"", L"a", L"k", L""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    EXPECT_EQ(FindIniValue(c.text, c.section, c.key), c.value);
  }
  EXPECT_EQ(FindIniValue(std::wstring(L"[a]\nk=ab\0cd", 11), L"a", L"k"), L"ab");
  EXPECT_EQ(FindIniValue(L"[a]\nk=" + std::wstring(400, L'x'), L"a", L"k"), std::wstring(kProfileValueLimit, L'x'));
}

}  // namespace
}  // namespace nox::sys
