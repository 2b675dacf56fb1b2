// The Linux language choice read from the real environment of the process.
#include <gtest/gtest.h>

#include "support/process_environment.h"
#include "sys/user_language.h"

namespace nox::sys {
namespace {

// Runs UserLanguage() on real variables, one row at a time. Every row sets all four, since a value
// inherited from the machine could otherwise decide the result. In the last row "klingon" is no
// known override, so LC_ALL's zh_CN.UTF-8 still gives Chinese.
TEST(UserLanguageEnvironmentTest, EachVariableAndTheOverrideChoose) {
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* forced;
    Language language;
  } cases[] = {
      {"", "", "zh_CN.UTF-8", "", Language::kChinese},
      {"", "", "en_US.UTF-8", "", Language::kEnglish},
      {"", "zh_CN.UTF-8", "en_US.UTF-8", "", Language::kChinese},
      {"C.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", "", Language::kEnglish},
      {"zh_CN.UTF-8", "", "", "", Language::kChinese},
      {"C.UTF-8", "", "", "zh", Language::kChinese},
      {"zh_CN.UTF-8", "", "", "en", Language::kEnglish},
      {"zh_CN.UTF-8", "", "", "klingon", Language::kChinese},
  };
  for (const auto& c : cases) {
    // The guards last for one pass of the loop and must be named objects: an unnamed temporary
    // would end before UserLanguage() is called.
    test::ScopedEnvironmentVariable lc_all("LC_ALL", c.lc_all);
    test::ScopedEnvironmentVariable lc_messages("LC_MESSAGES", c.lc_messages);
    test::ScopedEnvironmentVariable lang("LANG", c.lang);
    test::ScopedEnvironmentVariable forced(kLanguageVariable, c.forced);
    EXPECT_EQ(UserLanguage(), c.language) << c.lc_all << "|" << c.lc_messages << "|" << c.lang << "|" << c.forced;
  }
}

}  // namespace
}  // namespace nox::sys
