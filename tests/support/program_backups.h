// The backup folder beside the test executable, where every removal a test makes puts its
// backup: the suite empties it before it runs and once it is done, so that backups do not pile
// up between runs and no test finds another run's.
#pragma once

#include <string>

namespace nox::test {

// "BackFiles" beside the test executable, as a drive path.
std::wstring ProgramBackupFolder();

// Removes every backup in it, and the folder once empty.
void RemoveProgramBackups();

}  // namespace nox::test
