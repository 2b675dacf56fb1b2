// The catalogue files as built into the program (generated from texts_*.js by
// catalogues.cmake), so that every program and test that shows a message has its texts.
#pragma once

namespace nox::text {

extern const char kChineseCatalogueFile[];
extern const char kEnglishCatalogueFile[];

}  // namespace nox::text
