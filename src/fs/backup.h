// Copies of removed files in "BackFiles" beside the program, named so that they cannot be
// started by a double click (x.exe becomes x.exe_<tick count>).
#pragma once

#include <string>

namespace nox {

inline constexpr wchar_t kBackupFolderName[] = L"BackFiles";

// Copies `path` into the backup folder, creating it on first use. Always true: a backup that
// cannot be made never stops the deletion that follows.
bool BackupFile(const std::wstring& path);
// The backup folder without a trailing backslash, the form the walkers compare against.
int GetBackupFolder(std::wstring* folder);

}  // namespace nox
