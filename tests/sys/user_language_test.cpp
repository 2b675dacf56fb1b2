// The language choice from each of its sources: the override, locale names and variables, and
// Windows language identifiers.
#include "sys/user_language.h"

#include <gtest/gtest.h>

namespace nox::sys {
namespace {

// Feeds tables to the functions behind the language choice, passing each value as an argument, so
// the results do not depend on the machine's locale. A locale name, a set of variables or a
// Windows identifier yields a language, and ChooseLanguage weighs the override against such a
// result.
constexpr Language kZh = Language::kChinese;
constexpr Language kEn = Language::kEnglish;

// The language part has to be exactly "zh", whatever region, encoding or modifier follows:
// "zhx_YY" is English, and so is an empty name.
TEST(UserLanguageTest, LocaleNamesOfChineseChooseChinese) {
  const struct {
    const char* name;
    Language language;
  } cases[] = {
      {"zh_CN.UTF-8", kZh}, {"zh_TW.Big5", kZh}, {"zh_HK", kZh}, {"zh", kZh},        {"zh.GBK", kZh},
      {"zh_SG@pinyin", kZh}, {"en_US.UTF-8", kEn}, {"C.UTF-8", kEn}, {"C", kEn},      {"POSIX", kEn},
      {"de_DE", kEn},       {"zhx_YY", kEn},      {"", kEn},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageFromLocaleName(c.name), c.language) << c.name;
}

TEST(UserLanguageTest, TheFirstSetLocaleVariableDecides) {
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language language;
  } cases[] = {
      {"C.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", kEn},  // LC_ALL wins over both
      {"", "zh_CN.UTF-8", "en_US.UTF-8", kZh},         // an empty LC_ALL counts as unset
      {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", kEn},
      {nullptr, nullptr, "zh_TW.UTF-8", kZh},
      {nullptr, nullptr, "en_US.UTF-8", kEn},
      {nullptr, nullptr, nullptr, kEn},  // the "C" locale
  };
  for (const auto& c : cases) {
    // Null pointers are printed as "-", because a null char pointer must not be streamed.
    EXPECT_EQ(LanguageFromLocaleVariables(c.lc_all, c.lc_messages, c.lang), c.language)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// The low ten bits of an identifier hold the primary language: 0x0804 and 0x0C04 both give 0x04,
// Chinese, while 0x0409 gives 0x09.
TEST(UserLanguageTest, WindowsLanguageIdentifiersOfChineseChooseChinese) {
  const struct {
    std::uint16_t id;
    Language language;
  } cases[] = {
      {0x0804, kZh}, {0x0404, kZh}, {0x0C04, kZh}, {0x1004, kZh}, {0x0409, kEn}, {0x0809, kEn}, {0x0411, kEn},
      {0x0407, kEn},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageFromUiLanguageId(c.id), c.language) << std::hex << c.id;
}

// Ignored values are paired with the system language they do not suggest: "EN" with Chinese,
// "zh_CN" with English. A looser match would therefore change the result.
TEST(UserLanguageTest, TheOverrideNamesOneOfTwoLanguagesOrIsIgnored) {
  const struct {
    const char* value;
    Language system;
    Language language;
  } cases[] = {
      {"zh", kEn, kZh}, {"en", kZh, kEn}, {"", kZh, kZh}, {"", kEn, kEn}, {"fr", kZh, kZh}, {"EN", kZh, kZh},
      {"zh_CN", kEn, kEn},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseLanguage(c.value, c.system), c.language) << c.value;
}

}  // namespace
}  // namespace nox::sys
