// The ANSI code page on Linux follows the LC_CTYPE locale's codeset; each test sets a locale
// and puts the previous one back. The GBK case needs a zh_CN.GBK locale on the machine.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "sys/codepage.h"

namespace nox::sys {
namespace {

class CodePageLocaleTest : public testing::Test {
 protected:
  void SetUp() override { saved_ = std::setlocale(LC_CTYPE, nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

  // Switches LC_CTYPE to the first locale of the list that exists.
  bool UseLocale(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (std::setlocale(LC_CTYPE, name)) return true;
    }
    return false;
  }

  std::string saved_;
};

TEST_F(CodePageLocaleTest, PlainCLocaleIsAsciiOnly) {
  ASSERT_TRUE(UseLocale({"C"}));
  bool lossy = false;
  EXPECT_EQ(WideToAnsi(L"a\x00E9\x4E2Dz", &lossy), "a??z");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(AnsiToWide("a\xE9z"), L"a\xFFFDz");
}

TEST_F(CodePageLocaleTest, Utf8Locale) {
  if (!UseLocale({"C.UTF-8", "C.utf8", "en_US.UTF-8"})) GTEST_SKIP() << "no UTF-8 locale on this machine";
  bool lossy = true;
  EXPECT_EQ(WideToAnsi(L"\x00E9\x4E2D\U0001F600", &lossy), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_FALSE(lossy);
  EXPECT_EQ(AnsiToWide("\xC3\xA9\xE4\xB8\xAD"), L"\x00E9\x4E2D");
  // Bytes that are not UTF-8 each become U+FFFD, and the text after them survives.
  EXPECT_EQ(AnsiToWide("a\xFF\xFE" "b"), L"a\xFFFD\xFFFD" L"b");
  EXPECT_EQ(AnsiToWide("a\xE4\xB8"), L"a\xFFFD\xFFFD");
}

TEST_F(CodePageLocaleTest, GbkLocale) {
  if (!UseLocale({"zh_CN.GBK", "zh_CN.gbk"})) GTEST_SKIP() << "locale zh_CN.GBK is not installed";
  bool lossy = true;
  EXPECT_EQ(WideToAnsi(L"\x4E2D\x6587.txt", &lossy), "\xD6\xD0\xCE\xC4.txt");
  EXPECT_FALSE(lossy);
  EXPECT_EQ(AnsiToWide("\xD6\xD0\xCE\xC4.txt"), L"\x4E2D\x6587.txt");
  EXPECT_EQ(WideToAnsi(L"a\x0E01z", &lossy), "a?z");  // Thai is not in GBK
  EXPECT_TRUE(lossy);
  EXPECT_EQ(AnsiToWide("a\xD6"), L"a\xFFFD");  // a lead byte cut short
}

TEST_F(CodePageLocaleTest, UserCodePageComesFromTheEnvironment) {
  if (!UseLocale({"C.UTF-8", "C.utf8"})) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_TRUE(UseLocale({"C"}));
  const char* old = std::getenv("LC_ALL");
  const std::string saved_env = old ? old : "";
  setenv("LC_ALL", locale.c_str(), 1);
  UseUserCodePage();
  if (old) {
    setenv("LC_ALL", saved_env.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  EXPECT_EQ(WideToAnsi(L"\x00E9"), "\xC3\xA9");
}

TEST(Utf8Test, InvalidSequencesFollowTheMaximalSubpartRule) {
  const struct {
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"\x80", L"\xFFFD"},
      {"a\xC3", L"a\xFFFD"},
      {"\xC0\xAF", L"\xFFFD\xFFFD"},                    // overlong two-byte form
      {"\xE0\x80\x80", L"\xFFFD\xFFFD\xFFFD"},          // overlong three-byte form
      {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},          // an encoded surrogate
      {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
      {"\xE4\xB8z", L"\xFFFDz"},                        // cut short: one replacement
      {"\xF0\x9F\x98", L"\xFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace nox::sys
