// Text from outside the program (names found on a drive, the fields of a backup record, paths
// given on the command line) made fit to print on a terminal or into a pipe. Such text may
// hold control characters that move the cursor, rewrite the screen or retitle the window, and
// lone surrogates that stop the line's conversion to the code page halfway.
#pragma once

#include <string>
#include <string_view>

namespace nox::app {

// `text` with each C0 control, DEL and C1 control written as a backslash, 'x' and two
// hexadecimal digits (ESC as "\x1b"), each surrogate that is not half of a UTF-16 pair as a
// backslash, 'u' and four digits, and anything beyond U+10FFFF as a backslash, 'U' and eight
// digits, in lower case; everything else as it stands.
std::wstring TerminalText(std::wstring_view text);

}  // namespace nox::app
