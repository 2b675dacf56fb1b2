// Copies of removed files in "BackFiles" beside the program, named so that they cannot be
// started by a double click (x.exe becomes x.exe_<tick count>). When the program's folder
// cannot hold them (a read-only medium, a full disk, a "BackFiles" that is a link), they go to
// the user's own data folder instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/checked_file.h"

namespace nox {

inline constexpr wchar_t kBackupFolderName[] = L"BackFiles";
// The record beside each backup: the backup's own name followed by this.
inline constexpr wchar_t kBackupRecordSuffix[] = L".json";

// What the caller knows of the original that the held file no longer shows: the kind it is
// removed as, and its attributes before they were made normal for the copy.
struct BackupOrigin {
  std::uint32_t kind = 0;
  std::uint32_t attributes = 0;
};

// Copies the held `file`, found at drive path `path`, into the first backup folder that takes
// it, creating the folder on first use; a backup never replaces an existing file (a counter
// is added to a name that is taken). Beside the copy, before anything is deleted, a record
// (fs/backup_record.h) says where the file came from and what it was, so that it can be put
// back, even when the program ends before its removal is logged. The backup's drive path in
// its plain form, or empty when none could be made.
std::wstring BackupFile(sys::CheckedFile& file, const std::wstring& path, const BackupOrigin& origin = {});
// The folders backups go to, the one beside the program first; empty entries for a folder
// that cannot be named.
std::vector<std::wstring> BackupFolders();
// The backup's file name: the last component of `path` (after its last backslash or slash,
// the whole path when it has neither) joined to the tick count in signed decimal with "_".
std::wstring BackupFileName(std::wstring_view path, std::uint32_t tick_count);
// The backup folder beside the program without a trailing backslash, the form the walkers
// compare against.
int GetBackupFolder(std::wstring* folder);

}  // namespace nox
