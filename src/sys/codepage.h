// The "ANSI code page": the user's narrow encoding (a Windows code page, or the locale's
// codeset on Linux), and conversions between it and wide text.
#pragma once

#include <string>
#include <string_view>

namespace nox::sys {

// Makes the process's character-type category the user's default (the others stay "C").
void UseUserCodePage();

// Characters the code page cannot represent become its replacement character ('?');
// *lossy, when given, tells whether that happened.
std::string WideToAnsi(std::wstring_view text, bool* lossy = nullptr);
std::wstring AnsiToWide(std::string_view text);

// UTF-8 and UTF-16LE, independent of the code page (stored formats and the registry store).
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace nox::sys
