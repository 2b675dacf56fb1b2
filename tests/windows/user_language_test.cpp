// The Windows language choice: the override read from the process's environment, and without
// it the user's UI language as the system reports it.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/process_environment.h"
#include "sys/user_language.h"

namespace nox::sys {
namespace {

TEST(UserLanguageWindowsTest, TheOverrideWinsOverTheUiLanguage) {
  const Language system = LanguageFromUiLanguageId(GetUserDefaultUILanguage());
  const struct {
    const char* forced;
    Language language;
  } cases[] = {{"zh", Language::kChinese}, {"en", Language::kEnglish}, {"klingon", system}, {"", system}};
  for (const auto& c : cases) {
    test::ScopedEnvironmentVariable forced(kLanguageVariable, c.forced);
    EXPECT_EQ(UserLanguage(), c.language) << c.forced;
  }
}

}  // namespace
}  // namespace nox::sys
