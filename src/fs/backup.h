// Copies of removed files in "BackFiles" beside the program, named so that they cannot be
// started by a double click (x.exe becomes x.exe_<tick count>).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nox {

inline constexpr wchar_t kBackupFolderName[] = L"BackFiles";

// Copies `path` into the backup folder, creating it on first use. Always true: a backup that
// cannot be made never stops the deletion that follows.
bool BackupFile(const std::wstring& path);
// The backup's file name: the last component of `path` (after its last backslash or slash,
// the whole path when it has neither) joined to the tick count in signed decimal with "_".
std::wstring BackupFileName(std::wstring_view path, std::uint32_t tick_count);
// The backup folder without a trailing backslash, the form the walkers compare against.
int GetBackupFolder(std::wstring* folder);

}  // namespace nox
