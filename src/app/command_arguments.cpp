#include "app/command_arguments.h"

#include <cstdio>

#include "app/terminal_text.h"
#include "fs/whole_file.h"
#include "sys/system_paths.h"

namespace nox::app {
namespace {

bool TakesArgument(std::wstring_view a) { return a == L"/report" || a == L"/to"; }

}  // namespace

bool HasCommandSwitch(const std::vector<std::wstring>& arguments, std::wstring_view name) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (TakesArgument(arguments[i])) {
      ++i;
    } else if (arguments[i] == name) {
      return true;
    }
  }
  return false;
}

std::vector<std::wstring> ArgumentsOf(const std::vector<std::wstring>& arguments, std::wstring_view name) {
  std::vector<std::wstring> values;
  bool after = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (TakesArgument(arguments[i])) {
      ++i;
      after = false;
    } else if (arguments[i] == name) {
      after = true;
    } else if (arguments[i].starts_with(L"/")) {
      after = false;
    } else if (after) {
      values.push_back(arguments[i]);
    }
  }
  return values;
}

bool ResolvedPathAfter(const std::vector<std::wstring>& arguments, std::wstring_view name, std::wstring* path) {
  path->clear();
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != name) continue;
    if (i + 1 == arguments.size()) {
      std::fprintf(stderr, "noxwatch: %ls needs a path\n", TerminalText(arguments[i]).c_str());
      return false;
    }
    if (Failed(sys::ResolveCommandLinePath(arguments[i + 1], path))) {
      std::fprintf(stderr, "noxwatch: cannot use the path %ls\n", TerminalText(arguments[i + 1]).c_str());
      return false;
    }
    return true;
  }
  return true;
}

void WriteCommandReport(const std::wstring& path, const std::string& json) {
  if (!path.empty() && Failed(WriteWholeFile(path, json))) {
    std::fprintf(stderr, "noxwatch: the report could not be written to %ls\n", TerminalText(path).c_str());
  }
}

}  // namespace nox::app
