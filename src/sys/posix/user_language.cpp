// Linux: the override, else the language of the locale's messages.
#include "sys/user_language.h"

#include <cstdlib>

namespace nox::sys {

Language UserLanguage() {
  const char* forced = std::getenv(kLanguageVariable);
  return ChooseLanguage(forced != nullptr ? forced : "",
                        LanguageFromLocaleVariables(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
}

}  // namespace nox::sys
