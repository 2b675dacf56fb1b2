// "/restore": the backups listed, newest first ("/restore" alone), or put back ("/restore
// <id>..." or "/restore all", into another folder with "/to <folder>"). A table on standard
// output, and with "/report <file>" the same as JSON. Runs without the window and without
// taking the single instance: it changes only files that are not there.
#pragma once

#include <string>
#include <vector>

namespace nox::app {

// Exit code of a restore that refused or could not find at least one backup.
inline constexpr int kExitRestoreRefused = 7;
// Exit code of a restore whose command line is unusable ("/to" without a folder).
inline constexpr int kExitRestoreUsage = 8;

// True when an argument after the program's name is exactly "/restore".
bool HasRestoreSwitch(const std::vector<std::wstring>& arguments);

// Runs the listing or the restore the arguments ask for; the program's exit code.
int RunRestoreCommand(const std::vector<std::wstring>& arguments);

}  // namespace nox::app
