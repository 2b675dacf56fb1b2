#include "ui/page_language.h"

namespace nox::ui {

const char* PageLanguageFragment(sys::Language language) {
  return language == sys::Language::kEnglish ? "#en" : "#zh";
}

}  // namespace nox::ui
