// The subcommands run: the help and version texts, "scan" (app/scan_command.h), and "restore",
// "status", "unimmunise" and "watch" mapped onto the Windows switches' commands, whose exit
// codes are given the subcommands' meaning (0 done, 2 an error, 3 something refused).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/subcommand_line.h"

namespace nox::app {

// Runs the program for an argument vector of Windows switches, the program's name first.
using SwitchesRunner = std::function<int(const std::vector<std::wstring>&)>;

// `line` is a subcommand line (its command is not kNone); `program` the program's name.
int RunSubcommand(const SubcommandLine& line, const std::wstring& program, const SwitchesRunner& run_switches);

}  // namespace nox::app
