// Putting removed files back from their backups: the backups listed with what their records
// say, and one backup restored to the path it was removed from (on the same volume, whatever
// letter it has now) or into a folder the user names. A restore writes nothing over an
// existing entry, follows no link, leaves its volume never, and copies only a backup whose
// bytes are still those its record names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/logger.h"
#include "removal/backup_record.h"

namespace nox {

// The log record's status text for a file put back.
inline constexpr wchar_t kRemovalRestored[] = L"\u6062\u590D\u6210\u529F";

struct BackupEntry {
  std::wstring id;    // the backup's file name, which names it on the command line
  std::wstring file;  // the backup's drive path
  std::uint64_t size = 0;
  bool has_record = false;  // false: of unknown origin (no record, or one that cannot be read)
  BackupRecord record;
};

// The volumes present now with their serial numbers, asked once for a listing or a restore.
struct PresentVolume {
  std::wstring root;  // "E:\"
  std::uint32_t serial = 0;
};
std::vector<PresentVolume> PresentVolumes();
// The root of the volume of `serial` among `volumes`; empty when it is not present.
std::wstring RootOfVolume(const std::vector<PresentVolume>& volumes, std::uint32_t serial);

// The backups of every backup folder, newest removal first; those of unknown origin last.
std::vector<BackupEntry> ListBackups();

enum class RestoreResult {
  kRestored,
  kNoRecord,       // of unknown origin: there is nowhere known to put it, and nothing to check it by
  kVolumeAbsent,   // the original's volume is not present
  kBadPath,        // the recorded path is no plain path on a drive, or one too long for the system
  kExists,         // an entry of that name is there already; it is left alone
  kChanged,        // the backup's bytes are not those its record names
  kThroughLink,    // a folder on the way is a link, junction or no folder at all
  kFailed,         // the copy could not be made
};

struct RestoreOutcome {
  RestoreResult result = RestoreResult::kFailed;
  std::wstring target;  // where the file was (or would have been) put
};

// Restores `entry` to its original path on the volume of its record, or into `to_folder`
// under its original name when that is not empty. Folders missing on the way are made (and
// removed again when the restore fails). A restored file gets its recorded attributes, a
// record in `log` and loses its backup.
RestoreOutcome RestoreBackup(const BackupEntry& entry, const std::vector<PresentVolume>& volumes,
                             const std::wstring& to_folder, ZLogger& log);

// A short English text for a result, as the program prints it.
const char* RestoreResultText(RestoreResult result);

}  // namespace nox
