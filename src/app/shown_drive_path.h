// A drive path in a terminal line of the drive commands (/status, /restore): as the user knows
// it, with the letter that the log names beside it.
#pragma once

#include <string>

namespace nox::app {

// On Linux the host path with the drive's letter beside it ("/media/me/STICK/worm.exe (E:)");
// on Windows the drive path itself. Made fit to print (TerminalText).
std::wstring ShownDrivePath(const std::wstring& drive_path);

}  // namespace nox::app
