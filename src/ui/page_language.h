// How a host tells the page its language: the fragment of the page's address ("#en"), from
// which the page picks the catalogue it shows (src/text/texts_*.js, loaded with the page).
#pragma once

#include "sys/user_language.h"

namespace nox::ui {

const char* PageLanguageFragment(sys::Language language);

}  // namespace nox::ui
