// Windows: the override, else the language of the user's interface, as the system's own
// dialogs use it.
#include "sys/user_language.h"

#include <windows.h>

namespace nox::sys {

Language UserLanguage() {
  char forced[8] = {};
  const DWORD length = GetEnvironmentVariableA(kLanguageVariable, forced, sizeof forced);
  const std::string_view value = length < sizeof forced ? std::string_view(forced, length) : std::string_view();
  return ChooseLanguage(value, LanguageFromUiLanguageId(GetUserDefaultUILanguage()));
}

}  // namespace nox::sys
