// Shortcuts that start an installed copy of the program, and the folders an install uses:
// shell links (.lnk) in the all-users Programs menu and desktop on Windows; XDG desktop
// entries in the user's applications folder and on the user's desktop on Linux.
#pragma once

#include <string>
#include <vector>

#include "sys/status.h"

namespace nox::sys {

enum class ShortcutFolder {
  kPrograms,  // where programs are installed: Program Files; $XDG_DATA_HOME on Linux
  kMenu,      // all users' Programs menu; $XDG_DATA_HOME/applications on Linux
  kDesktop,   // all users' desktop; on Linux the user's desktop as xdg-user-dir names it
};

// The folder as a drive path without a trailing backslash. Windows reports only a folder that
// exists; Linux makes the data folders when missing, and fails for the desktop when none is
// configured apart from the home folder itself (a shortcut there would be clutter).
Status GetShortcutFolder(ShortcutFolder folder, std::wstring* path);

// The file name of the installed program ("noxwatch.exe"; "noxwatch" on Linux).
extern const wchar_t kInstalledProgramName[];
// What a shortcut's file name ends with (".lnk"; ".desktop" on Linux).
extern const wchar_t kShortcutExtension[];

// Writes the shortcut file `link` (ending in kShortcutExtension) to start `target` with
// `arguments`. An existing shortcut is loaded first and keeps everything but what it starts.
// On Linux the entry's name is the link's file name without its extension.
Status WriteShortcut(const std::wstring& link, const std::wstring& target, const std::vector<std::wstring>& arguments);

}  // namespace nox::sys
