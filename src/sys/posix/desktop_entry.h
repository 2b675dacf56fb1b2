// The text of an XDG desktop entry that starts a program: the Exec value quoted by the Desktop
// Entry rules, so that any path (spaces, quotes, '%', '$', backslashes, backquotes) reaches
// the program unchanged, and an existing entry updated in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nox::sys::posix {

// The Exec value for `argv` (the program's host path first), escaped as a desktop entry string.
std::string DesktopExecValue(const std::vector<std::string>& argv);

// A desktop entry string value: backslash, newline, tab and carriage return escaped.
std::string EscapeDesktopString(std::string_view text);

// `existing` with its main group's Exec and Type set, every other line kept; a new entry named
// `name` when `existing` is not a desktop entry.
std::string DesktopEntryText(std::string_view existing, std::string_view name, std::string_view exec_value);

}  // namespace nox::sys::posix
