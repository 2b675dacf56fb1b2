// Copies of removed files in "BackFiles" beside the program, named so that they cannot be
// started by a double click (x.exe becomes x.exe_<tick count>). When the program's folder
// cannot hold them (a read-only medium, a full disk, a "BackFiles" that is a link), they go to
// the user's own data folder instead, and a folder whose volume would keep less free space
// than the settings' floor after the copy takes none. A file is backed up once: a threat
// that stays where it is (a locked file, say) and is removed again at every scan keeps its
// first backup.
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
// The record's temporary file, made before the copy and renamed to the record once both are
// whole: a backup beside it and without its record is still being made, or was cut short.
inline constexpr wchar_t kBackupRecordTemporarySuffix[] = L".json.tmp";

// What the caller knows of the original that the held file no longer shows: the kind it is
// removed as, and its attributes before they were made normal for the copy.
struct BackupOrigin {
  std::uint32_t kind = 0;
  std::uint32_t attributes = 0;
};

struct BackupCopy {
  std::wstring path;     // the backup's drive path in its plain form; empty when there is none
  bool earlier = false;  // a backup made before, of the same file: nothing was copied now
};

// Copies the held `file`, found at drive path `path`, into the first backup folder that takes
// it, creating the folder on first use; a backup never replaces an existing file (a counter
// is added to a name that is taken). Beside the copy, before anything is deleted, a record
// (removal/backup_record.h) says where the file came from and what it was, so that it can be put
// back, even when the program ends before its removal is logged. A file whose volume, path,
// size and MD5 are those of an existing backup's record is not copied again: that backup is
// the one named.
BackupCopy BackupFile(sys::CheckedFile& file, const std::wstring& path, const BackupOrigin& origin = {});
// Whether a backup of `size` bytes could be made now, changing nothing: some backup folder (or,
// not made yet, the folder that would hold it) is a folder on a medium that takes changes and
// keeps the free space the settings ask for beside the copy. What a dry run foresees of
// BackupFile; an earlier backup of the same file, which BackupFile would name, is not foreseen.
bool BackupCouldTake(std::uint64_t size);
// Removes a backup BackupFile has just copied (`backup`, as it named it) with its record, for a
// removal that could not happen after all.
void DiscardBackup(const std::wstring& backup);
// Reads the backup folders' names afresh (once per process: BackupFile asks before its first
// backup), finishing or removing what a backup cut short left: a copy whose temporary record
// is whole gets its record; a copy whose temporary record is not (a copy or a record cut
// short; its original was not deleted yet) goes with it, as does a temporary record alone.
// Another instance's backup in progress would look the same, so the program asks once it is
// the only instance.
void RecoverBackups();
// Starts a scan's backups: the backups made so far count as earlier scans', and those older
// than the age the settings allow (settings/backup_limits.h) go, then, oldest first, those
// beyond the folder's size budget. During the scan, each new backup prunes its folder to the
// budget again, never taking a backup made since this call. A dry run never calls it.
void PruneBackups();
// The folders backups go to, the one beside the program first; empty entries for a folder
// that cannot be named.
std::vector<std::wstring> BackupFolders();
// The backup's file name: the last component of `path` (after its last backslash or slash,
// the whole path when it has neither) joined to the tick count in signed decimal with "_".
std::wstring BackupFileName(std::wstring_view path, std::uint32_t tick_count);
// The backup folder beside the program without a trailing backslash, the form the walkers
// compare against. Fails, leaving *folder as it is, when the program's own path is unknown.
Status GetBackupFolder(std::wstring* folder);

}  // namespace nox
