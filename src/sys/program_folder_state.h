// Whether the program's own folder may hold what it keeps (the backups, the log, the
// reports). A program installed into the system's folders never keeps them beside itself,
// whoever runs it: root could write there, but backups of threats in a folder of the PATH,
// and a log among the system's programs, are not to be had.
#pragma once

namespace nox::sys {

// Windows: always, as the program always has (a folder it cannot write is found out by the
// write, and the user's data folder takes over). Linux: not when the program lies in a system
// folder (/usr, /bin, /sbin, /lib..., /opt, /etc) nor when the process cannot write to its
// folder (a read-only mount included).
bool ProgramFolderTakesState();

}  // namespace nox::sys
