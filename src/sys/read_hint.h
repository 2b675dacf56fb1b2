// Telling the system which file will be read next, so that the device reads it while the
// program is still busy with the files before it: a walk's read-ahead asks this for the files
// it has queued, also with one thread, whose reading and hashing would otherwise take turns.
// A hint changes nothing and holds nothing open once it returns, so that it cannot stand in
// the way of a removal.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// Asks the system to begin reading the file at drive path `path` into its cache, and returns
// without waiting for it. kOk when it was asked: on Linux the file is opened beneath its drive's
// root as the reader opens it (no link at its name, a regular file only, without blocking),
// advised and closed at once. kFalse always on Windows, where a file is read ahead only while
// a handle to it stays open, and a handle left open on a drive's file would stop its deletion:
// the reading itself asks for a sequential scan there instead. kFail when the file cannot be
// opened so (missing, a link, a folder, a pipe, outside the drive) or the system refused.
Status HintRead(const std::wstring& path);

}  // namespace nox::sys
