#include "removal/backup_restore.h"

#include <algorithm>

#include "fs/file_digest.h"
#include "removal/backup.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox {
namespace {

constexpr std::uint32_t kRestoredAttributes = sys::kAttrReadOnly | sys::kAttrHidden | sys::kAttrSystem | sys::kAttrArchive;

bool EndsWith(const std::wstring& text, std::wstring_view tail) {
  return text.size() >= tail.size() && EqualsNoCase(std::wstring_view(text).substr(text.size() - tail.size()), tail);
}

void ListFolder(const std::wstring& folder, std::vector<BackupEntry>* entries) {
  sys::DirectoryListing listing;
  if (Failed(listing.Open(folder + L"\\*"))) return;
  sys::FindData found;
  while (listing.Next(&found)) {
    if ((found.attributes & (sys::kAttrDirectory | sys::kAttrReparsePoint)) != 0) continue;
    // Records, and the temporary files records are written through.
    if (EndsWith(found.name, kBackupRecordSuffix) || EndsWith(found.name, kBackupRecordTemporarySuffix)) continue;
    BackupEntry entry;
    entry.id = found.name;
    // Names from a drive may be ones plain paths take for devices ("aux.exe_1").
    entry.file = ExactVerbatimPath(folder + L"\\" + found.name);
    entry.size = found.size;
    entry.has_record = Succeeded(ReadBackupRecord(entry.file + kBackupRecordSuffix, &entry.record));
    // A backup being made, or cut short, is no backup yet.
    if (!entry.has_record && sys::PathExists(entry.file + kBackupRecordTemporarySuffix)) continue;
    entries->push_back(std::move(entry));
  }
}

// The recorded path's components below its drive root; false for anything but "X:\a\b"
// with plain components, so that a forged record cannot climb out of the volume, and for a
// path no drive holds: a name with a character no file name may hold or longer than any file
// system takes, or a path longer than the system reaches.
bool ComponentsOf(const std::wstring& path, std::vector<std::wstring>* components) {
  if (path.size() < 4 || DriveLetterOf(path) == 0 || path[1] != L':' || path[2] != L'\\') return false;
  if (ExactVerbatimPath(path).size() > kMaxVerbatimPath) return false;
  components->clear();
  std::wstring_view rest = std::wstring_view(path).substr(3);
  for (;;) {
    const std::size_t end = rest.find(L'\\');
    const std::wstring_view part = rest.substr(0, end);
    if (part.empty() || part == L"." || part == L".." || part.size() > kMaxNameLength ||
        part.find(L'/') != std::wstring_view::npos || HoldsForbiddenNameChar(part)) {
      return false;
    }
    components->emplace_back(part);
    if (end == std::wstring_view::npos) return true;
    rest.remove_prefix(end + 1);
  }
}

// Whether the system refused a path for its names or its length: the record names a path that
// this system cannot hold (a path longer than its own limit, say).
bool RefusedForItsName(std::uint32_t error) {
  return error == win32_error::kFilenameExcedRange || error == win32_error::kInvalidName ||
         error == win32_error::kBadPathname;
}

// Makes the missing folders between `root` and the file that `components` name, from the top
// down, noting each one made in `made`. kRestored when they are all there; kBadPath when the
// system refuses a folder's path for its names or length; kThroughLink when a folder on the way
// is a link or no folder, or cannot be made.
RestoreResult MakeFolders(const std::wstring& root, const std::vector<std::wstring>& components,
                          std::vector<std::wstring>* made) {
  std::wstring folder = root;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    folder = JoinPath(folder, components[i]);
    const std::wstring exact = ExactVerbatimPath(folder);
    const std::uint32_t attributes = sys::GetAttributes(exact);
    if (attributes == sys::kInvalidAttributes) {
      if (const Status status = sys::MakeDirectory(exact); Failed(status)) {
        return RefusedForItsName(Win32ErrorOf(status)) ? RestoreResult::kBadPath : RestoreResult::kThroughLink;
      }
      made->push_back(exact);
    } else if ((attributes & sys::kAttrDirectory) == 0 || (attributes & sys::kAttrReparsePoint) != 0) {
      return RestoreResult::kThroughLink;
    }
  }
  return RestoreResult::kRestored;
}

void RemoveFolders(const std::vector<std::wstring>& made) {
  // Best effort: a folder someone filled meanwhile stays, and it was empty when we made it.
  for (auto it = made.rbegin(); it != made.rend(); ++it) static_cast<void>(sys::RemoveEmptyDirectory(*it));
}

}  // namespace

std::vector<PresentVolume> PresentVolumes() {
  std::vector<PresentVolume> volumes;
  for (const std::wstring& root : sys::LogicalDriveRoots()) {
    // Optical and empty drives would be asked for a medium; backups never came from them.
    const sys::DriveType type = sys::DriveTypeOf(root);
    if (type != sys::DriveType::kRemovable && type != sys::DriveType::kFixed && type != sys::DriveType::kRemote &&
        type != sys::DriveType::kRamdisk) {
      continue;
    }
    sys::VolumeIdentity identity;
    if (Succeeded(sys::GetVolumeIdentity(root, &identity))) volumes.push_back({root, identity.serial});
  }
  return volumes;
}

std::wstring RootOfVolume(const std::vector<PresentVolume>& volumes, std::uint32_t serial) {
  for (const PresentVolume& volume : volumes) {
    if (volume.serial == serial) return volume.root;
  }
  return {};
}

std::vector<BackupEntry> ListBackups() {
  std::vector<BackupEntry> entries;
  for (const std::wstring& folder : BackupFolders()) {
    if (!folder.empty()) ListFolder(folder, &entries);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    if (a.has_record != b.has_record) return a.has_record;
    if (a.record.removed != b.record.removed) return a.record.removed > b.record.removed;
    return a.id < b.id;
  });
  return entries;
}

RestoreOutcome RestoreBackup(const BackupEntry& entry, const std::vector<PresentVolume>& volumes,
                             const std::wstring& to_folder, ZLogger& log) {
  RestoreOutcome outcome;
  if (!entry.has_record) {
    outcome.result = RestoreResult::kNoRecord;
    return outcome;
  }
  const BackupRecord& record = entry.record;
  std::vector<std::wstring> components;
  if (!ComponentsOf(record.path, &components)) {
    outcome.result = RestoreResult::kBadPath;
    return outcome;
  }
  std::wstring root;
  if (to_folder.empty()) {
    root = RootOfVolume(volumes, record.serial);
    if (root.empty()) {
      outcome.result = RestoreResult::kVolumeAbsent;
      return outcome;
    }
  } else {
    root = to_folder;
    components.erase(components.begin(), components.end() - 1);
  }
  std::wstring target = root;
  for (const std::wstring& part : components) target = JoinPath(target, part);
  outcome.target = target;
  const std::wstring exact_target = ExactVerbatimPath(target);

  if (sys::GetAttributes(exact_target) != sys::kInvalidAttributes) {
    outcome.result = RestoreResult::kExists;
    return outcome;
  }
  FileDigest digest;
  if (Failed(DigestOfFile(entry.file, &digest)) || digest.md5 != record.md5) {
    outcome.result = RestoreResult::kChanged;
    return outcome;
  }
  std::vector<std::wstring> made;
  if (const RestoreResult folders = MakeFolders(root, components, &made); folders != RestoreResult::kRestored) {
    RemoveFolders(made);
    outcome.result = folders;
    return outcome;
  }
  if (const Status copied = sys::CopyFileTo(entry.file, exact_target, true); Failed(copied)) {
    const std::uint32_t error = Win32ErrorOf(copied);
    RemoveFolders(made);
    outcome.result = error == win32_error::kFileExists || error == win32_error::kAlreadyExists ? RestoreResult::kExists
                     : error == win32_error::kAccessDenied                                     ? RestoreResult::kThroughLink
                     : RefusedForItsName(error)                                                ? RestoreResult::kBadPath
                                                                                                : RestoreResult::kFailed;
    return outcome;
  }
  // The copy took the backup's times, which are the original's; the attributes were made
  // normal for the backup and are put back as they were.
  // The content is back either way; a file system without attribute bits keeps it as it is.
  static_cast<void>(sys::SetAttributes(exact_target, record.attributes & kRestoredAttributes));
  static_cast<void>(log.LogRemoval(record.md5.c_str(), record.crc32, target.c_str(), kRemovalRestored, record.kind));
  // The file is back as it was: its backup has served. A backup that stays (locked, say) is
  // listed again, and a second restore is refused as the file exists.
  static_cast<void>(sys::RemoveFile(entry.file));
  static_cast<void>(sys::RemoveFile(entry.file + kBackupRecordSuffix));
  outcome.result = RestoreResult::kRestored;
  return outcome;
}

const char* RestoreResultText(RestoreResult result) {
  switch (result) {
    case RestoreResult::kRestored: return "restored";
    case RestoreResult::kNoRecord: return "refused: the backup has no record, so its origin is unknown";
    case RestoreResult::kVolumeAbsent: return "refused: the volume it came from is not present";
    case RestoreResult::kBadPath: return "refused: the record names no usable path";
    case RestoreResult::kExists: return "refused: a file of that name exists; it was left alone";
    case RestoreResult::kChanged: return "refused: the backup's content differs from its record";
    case RestoreResult::kThroughLink: return "refused: the path leads through a link or a non-folder";
    case RestoreResult::kFailed: return "failed: the file could not be written";
  }
  return "failed";
}

}  // namespace nox
