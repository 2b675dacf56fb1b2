// Reading a catalogue file: the lines `"key": "text",` between the file's other lines (comments
// and the script around them, for the page), with \" \\ and \n as the strings' escapes.
#pragma once

#include <string_view>

#include "text/catalogue.h"

namespace nox::text {

// The entries of the file; a line that is not one well-formed entry is skipped.
Catalogue ReadCatalogueFile(std::string_view file);

}  // namespace nox::text
