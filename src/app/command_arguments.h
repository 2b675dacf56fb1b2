// The command line of the commands that run without the window and without a scan
// ("/restore", "/status", "/unimmunise"): a command's switch, the switches that take the
// argument after them ("/report <file>", "/to <folder>"), and the JSON report they write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nox::app {

// True when an argument after the program's name is exactly `name`; the arguments of
// "/report" and "/to" are never taken for switches.
bool HasCommandSwitch(const std::vector<std::wstring>& arguments, std::wstring_view name);

// The arguments that follow `name` up to the next switch ("/restore a b /to x" gives a, b).
std::vector<std::wstring> ArgumentsOf(const std::vector<std::wstring>& arguments, std::wstring_view name);

// The path after `name` ("/report", "/to") resolved as the command line's paths are; empty
// when `name` is absent. False, with a message printed, when its argument is missing or
// cannot be resolved.
bool ResolvedPathAfter(const std::vector<std::wstring>& arguments, std::wstring_view name, std::wstring* path);

// Writes `json` whole to `path` when it is not empty; a failure is printed.
void WriteCommandReport(const std::wstring& path, const std::string& json);

}  // namespace nox::app
