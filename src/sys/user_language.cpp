// The portable half of the language choice: reading the override and the system's names.
#include "sys/user_language.h"

namespace nox::sys {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::optional<Language> LanguageFromOverride(std::string_view value) {
  if (value == "zh") return Language::kChinese;
  if (value == "en") return Language::kEnglish;
  return std::nullopt;
}

Language LanguageFromLocaleName(std::string_view name) {
  const bool chinese = name.starts_with("zh") && (name.size() == 2 || name[2] == '_' || name[2] == '.' ||
                                                  name[2] == '@' || name[2] == '-');
  return chinese ? Language::kChinese : Language::kEnglish;
}

Language LanguageFromLocaleVariables(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (IsSet(value)) return LanguageFromLocaleName(value);
  }
  return Language::kEnglish;
}

Language LanguageFromUiLanguageId(std::uint16_t language_id) {
  constexpr std::uint16_t kPrimaryLanguageMask = 0x3ff;
  constexpr std::uint16_t kLangChinese = 0x04;
  return (language_id & kPrimaryLanguageMask) == kLangChinese ? Language::kChinese : Language::kEnglish;
}

Language ChooseLanguage(std::string_view override_value, Language system) {
  return LanguageFromOverride(override_value).value_or(system);
}

}  // namespace nox::sys
