// "noxwatch scan PATH...": each folder named scanned as a removable drive (root sweep,
// immunisation unless "--no-immunise", deep walk), one after the other and without a window;
// with "--full", the full scan with the folders among its drives. One line per finding on
// standard output, then a summary naming the drives' folders, the backups and the log; the
// progress line and errors on standard error; a JSON report with "--json".
#pragma once

#include "app/subcommand_line.h"

namespace nox::app {

// Exit codes of the subcommands, as the scanners users know have them.
inline constexpr int kExitNothingFound = 0;
inline constexpr int kExitThreatsDealtWith = 1;
inline constexpr int kExitCommandError = 2;
inline constexpr int kExitThreatsLeft = 3;

int RunScanCommand(const SubcommandLine& line);

}  // namespace nox::app
