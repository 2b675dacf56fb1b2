// What makes a shell link a shortcut worm's lure, as far as its bytes tell: a link that starts
// a command interpreter, script host or loader with arguments, and the names in those arguments
// that may be the worm's payload on the drive. Pure: the drive is looked at by the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "detect/shell_link.h"

namespace nox {

// Whether `path` (any spelling: a full path, an environment-variable path or a bare name) names
// a command interpreter, script host or loader, compared by file name without regard to case.
bool NamesInterpreter(std::wstring_view path);

// Whether `name` has the extension of a script a double click or an interpreter runs.
bool NamesScript(std::wstring_view name);

// Whether the link starts an interpreter (by any of its target forms) and carries arguments.
bool StartsInterpreterWithArguments(const ShellLink& link);

// `word` (a target or a word of a command line) as a path on the drive of `drive_letter`:
// relative as it stands, or rooted (with a leading backslash) when it is spelt from the root or
// with this drive's letter. Empty when it cannot name a file there: a switch (/x, -x), a URL, a
// UNC path, another drive, or a word holding an environment variable other than the current
// folder's (%cd%, %~dp0, which are dropped, since a lure runs in its own folder).
std::wstring PathOnDrive(std::wstring_view word, wchar_t drive_letter);

// The words of `arguments` that may name a file: quoted strings whole, and every word between
// blanks, quotes and the command separators (& | ; , < > ( ) =), each through PathOnDrive and
// left out when that gives nothing. In order, without repeats.
std::vector<std::wstring> ArgumentPaths(std::wstring_view arguments, wchar_t drive_letter);

}  // namespace nox
