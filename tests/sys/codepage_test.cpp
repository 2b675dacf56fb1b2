// Conversions between wide text, UTF-8 and the ANSI code page, as both platforms do them.
#include "sys/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace nox::sys {
namespace {

TEST(CodePageTest, Utf8RoundTripsEveryPlane) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"", ""},
      {L"autorun.inf", "autorun.inf"},
      {L"\x00E9", "\xC3\xA9"},
      {L"\x5220\x9664\x6210\x529F", "\xE5\x88\xA0\xE9\x99\xA4\xE6\x88\x90\xE5\x8A\x9F"},
      {L"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},  // embedded zeros are kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
  }
}

TEST(CodePageTest, LoneSurrogateBecomesReplacementCharacter) {
  EXPECT_EQ(WideToUtf8(L"a\xD800z"), "a\xEF\xBF\xBDz");
  EXPECT_EQ(WideToUtf8(L"a\xDC00"), "a\xEF\xBF\xBD");
}

TEST(CodePageTest, InvalidUtf8KeepsTheValidText) {
  const std::string cases[] = {"ab\x80", "ab\xC3", "ab\xE0\x80\x80", "ab\xED\xA0\x80", "ab\xF4\x90\x80\x80", "ab\xFF"};
  for (const std::string& bytes : cases) {
    const std::wstring wide = Utf8ToWide(bytes);
    ASSERT_GE(wide.size(), 3u) << bytes;
    EXPECT_EQ(wide.substr(0, 2), L"ab") << bytes;
    EXPECT_EQ(wide.find_first_not_of(L'\xFFFD', 2), std::wstring::npos) << bytes;
  }
}

TEST(CodePageTest, AsciiPassesThroughTheCodePage) {
  const std::wstring text = L"E:\\RECYCLER\\autorun.inf /s 0123";
  bool lossy = true;
  EXPECT_EQ(WideToAnsi(text, &lossy), "E:\\RECYCLER\\autorun.inf /s 0123");
  EXPECT_FALSE(lossy);
  EXPECT_EQ(AnsiToWide("E:\\RECYCLER\\autorun.inf /s 0123"), text);
  EXPECT_EQ(WideToAnsi(L""), "");
  EXPECT_EQ(AnsiToWide(""), L"");
}

TEST(CodePageTest, UnrepresentableCharacterBecomesQuestionMark) {
  // No code page can represent a lone surrogate.
  bool lossy = false;
  EXPECT_EQ(WideToAnsi(L"a\xD800z", &lossy), "a?z");
  EXPECT_TRUE(lossy);
}

}  // namespace
}  // namespace nox::sys
