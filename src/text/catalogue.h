// The program's texts in the user's language: one catalogue per language (texts_zh.js,
// texts_en.js, which the page loads as well), looked up by key. The program chooses the language
// once at its start; until then, and in the tests that do not choose, the texts are Chinese.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "sys/user_language.h"

namespace nox::text {

using Catalogue = std::map<std::string, std::wstring, std::less<>>;

// Chooses the language of Text and Format for the rest of the process.
void UseLanguage(sys::Language language);
sys::Language CurrentLanguage();

// The text under `key` in the chosen language's catalogue; the key itself when the catalogue
// lacks it, so that a missing text shows rather than vanishes.
std::wstring Text(std::string_view key);
// The same with "{1}", "{2}"... replaced by the values in order, wherever the language puts
// them; a value's own braces are left as they are.
std::wstring Format(std::string_view key, std::initializer_list<std::wstring_view> values);

// A whole catalogue, as read from its file.
const Catalogue& CatalogueOf(sys::Language language);

}  // namespace nox::text
