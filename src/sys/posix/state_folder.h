// The program's own folder among the user's state files: $XDG_STATE_HOME/noxwatch, by default
// ~/.local/state/noxwatch. It holds the registry store, and the backups and the log when the
// program's folder cannot.
#pragma once

#include <string>

namespace nox::sys::posix {

// The host path, not made here and not resolved.
std::string StateFolder();
// $HOME, else the account's home folder from the password database.
std::string HomeFolder();

}  // namespace nox::sys::posix
