// JSON string literals for the files the program writes for other programs to read.
#pragma once

#include <string>

namespace nox {

// Appends `text` as a JSON string (UTF-8, quotes, backslashes and control characters escaped).
void AppendJsonString(std::string& out, const std::wstring& text);

}  // namespace nox
