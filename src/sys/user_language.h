// The language the user reads: NOXWATCH_LANG ("zh" or "en") when set, else the system's choice
// (Linux: the locale's messages variables; Windows: the user's UI language). Chinese wherever
// the user's language is Chinese, English elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nox::sys {

enum class Language { kChinese, kEnglish };

inline constexpr char kLanguageVariable[] = "NOXWATCH_LANG";

// "zh" or "en" as NOXWATCH_LANG gives it; nothing for any other value, which is then ignored.
std::optional<Language> LanguageFromOverride(std::string_view value);
// A locale name such as "zh_CN.UTF-8", "en_US" or "C": Chinese for "zh" and its regions.
Language LanguageFromLocaleName(std::string_view name);
// The locale's choice for messages: the first set of LC_ALL, LC_MESSAGES and LANG decides, as
// the C library does; none set is the "C" locale.
Language LanguageFromLocaleVariables(const char* lc_all, const char* lc_messages, const char* lang);
// A Windows language identifier (GetUserDefaultUILanguage): Chinese for LANG_CHINESE.
Language LanguageFromUiLanguageId(std::uint16_t language_id);

// The override when it names a language, else the system's choice.
Language ChooseLanguage(std::string_view override_value, Language system);

// The user's language, from NOXWATCH_LANG and the system, read again at each call.
Language UserLanguage();

}  // namespace nox::sys
