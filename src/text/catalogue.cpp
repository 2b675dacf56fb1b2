/*
 * Looks up texts by key in one of two catalogues and fills numbered slots with values. The chosen
 * language is shared by the whole process and read afresh at each lookup, so a change applies from
 * the next call. Format gets its pattern through Text, which returns an unknown key itself.
 */
#include "text/catalogue.h"

#include <atomic>

#include "text/catalogue_file.h"
#include "text/catalogue_sources.h"

namespace nox::text {
namespace {

std::atomic<sys::Language> chosen{sys::Language::kChinese};

}  // namespace

void UseLanguage(sys::Language language) { chosen.store(language); }

sys::Language CurrentLanguage() { return chosen.load(); }

const Catalogue& CatalogueOf(sys::Language language) {
  // Both files are read on the first call, whichever language is asked for, and stay loaded.
  static const Catalogue chinese = ReadCatalogueFile(kChineseCatalogueFile);
  static const Catalogue english = ReadCatalogueFile(kEnglishCatalogueFile);
  return language == sys::Language::kEnglish ? english : chinese;
}

std::wstring Text(std::string_view key) {
  const Catalogue& catalogue = CatalogueOf(CurrentLanguage());
  const auto found = catalogue.find(key);
  return found != catalogue.end() ? found->second : std::wstring(key.begin(), key.end());
}

std::wstring Format(std::string_view key, std::initializer_list<std::wstring_view> values) {
  const std::wstring pattern = Text(key);
  std::wstring text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool slot = pattern[i] == L'{' && i + 2 < pattern.size() && pattern[i + 1] >= L'1' && pattern[i + 1] <= L'9' &&
                      pattern[i + 2] == L'}';
    // With two values, "{2}" gives n = 1 and inserts the second; "{3}" gives n = 2 and is copied
    // as it stands.
    const std::size_t n = slot ? static_cast<std::size_t>(pattern[i + 1] - L'1') : values.size();
    if (n < values.size()) {
      text += values.begin()[n];
      i += 2;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace nox::text
