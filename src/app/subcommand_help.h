// What "--help" and "--version" print: the program's usage, each subcommand's, and the
// build, platform and signature set the program carries. None needs a display or a drive.
#pragma once

#include <string>

#include "app/subcommand_line.h"

namespace nox::app {

// The usage of `command` in the user's language; kHelp (or kNone) gives the program's.
std::wstring UsageText(Subcommand command);
// The build, the platform it was built for, and the signature set it carries.
std::string VersionText();

}  // namespace nox::app
