// The backup folders, the copies made into them before a deletion, the index of the backups
// there that keeps a file from being copied twice, and the pruning that keeps the folders
// within their budget and age.
#include "removal/backup.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "detect/md5.h"
#include "fs/file_digest.h"
#include "removal/backup_record.h"
#include "settings/backup_limits.h"
#include "sys/change_refusals.h"
#include "sys/clock.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/path_rules.h"
#include "sys/program_build.h"
#include "sys/program_folder_state.h"
#include "sys/system_paths.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// Names tried in one folder before the next folder is: far more than files of one name that
// a scan removes within one tick.
constexpr int kNamesPerFolder = 1000;

// File times count 100-nanosecond units.
constexpr std::uint64_t kFileTimePerDay = 24ull * 3600 * 10000000;

// The program's folder with a trailing backslash; empty when the program's path is unknown,
// so that nothing is ever put into the current folder instead.
std::wstring ProgramFolder() {
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return {};
  std::wstring folder(ParentPart(program));
  if (folder.empty()) return {};
  if (!IsPathSeparator(folder.back())) folder += L'\\';
  return folder;
}

// The folder exists (made now if need be) and is a folder itself, not a link to one.
bool UsableFolder(const std::wstring& folder) {
  static_cast<void>(sys::MakeDirectory(folder));
  const std::uint32_t attributes = sys::GetAttributes(folder);
  return attributes != sys::kInvalidAttributes && (attributes & sys::kAttrDirectory) != 0 &&
         (attributes & sys::kAttrReparsePoint) == 0;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail) {
  return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

// The path that reaches the entry `name` of a backup folder exactly as spelt: names from a
// drive may be ones plain paths take for devices ("aux.exe_1").
std::wstring PathIn(const std::wstring& folder, const std::wstring& name) { return ExactVerbatimPath(JoinPath(folder, name)); }

// What every backup name of the file at `path` starts with: its name and "_".
std::wstring NameStem(std::wstring_view path) {
  // Names come from path buffers of 260 characters, terminator included.
  return std::wstring(FileNamePart(path.substr(0, kMaxPath - 1))) + L"_";
}

// The build text the program's own file carries; empty for a file that carries none.
const std::wstring& ProgramBuild() {
  static const std::wstring build = [] {
    std::wstring program, text;
    if (Failed(sys::GetProgramPath(&program)) || Failed(sys::ReadProgramBuild(program, &text))) return std::wstring();
    return text;
  }();
  return build;
}

// The facts of the original that the record and the search for an earlier backup share.
struct Original {
  std::wstring path;  // plain
  sys::VolumeIdentity volume;
  std::uint64_t size = 0;
};

Original Describe(const sys::CheckedFile& file, const std::wstring& path) {
  Original original;
  original.path = std::wstring(PlainFormOf(path));
  // A volume that cannot be asked keeps serial 0, which no restore finds: the file can still
  // be put into another folder.
  if (const wchar_t letter = DriveLetterOf(path); letter != 0) {
    if (Failed(sys::GetVolumeIdentity(std::wstring{letter, L':', L'\\'}, &original.volume))) original.volume = {};
  }
  if (Failed(file.Size(&original.size))) original.size = 0;
  return original;
}

// The MD5 of the held file's content, read through its own handle; empty when it cannot be read.
std::wstring Md5OfHeld(sys::CheckedFile& file) {
  Md5 md5;
  std::uint8_t block[65536];
  for (std::uint64_t offset = 0;;) {
    std::size_t got = 0;
    if (Failed(file.ReadAt(offset, block, sizeof block, &got))) return {};
    if (got == 0) break;
    md5.Update(block, got);
    offset += got;
  }
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text;
  for (std::uint8_t byte : md5.Finish()) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

// The record of the backup at `backup` (verbatim or plain) of `original`.
BackupRecord RecordOf(const sys::CheckedFile& file, const std::wstring& backup, const Original& original,
                      const BackupOrigin& origin) {
  BackupRecord record;
  record.path = original.path;
  record.serial = original.volume.serial;
  record.label = original.volume.label;
  record.attributes = origin.attributes;
  // Facts the record can do without stay 0.
  if (Failed(file.ModifiedTime(&record.modified))) record.modified = 0;
  record.size = original.size;
  // Taken from the copy: it is the copy that a restore checks.
  if (FileDigest digest; Succeeded(DigestOfFile(backup, &digest))) {
    record.md5 = digest.md5;
    record.crc32 = digest.crc32;
  }
  record.kind = origin.kind;
  if (sys::LocalTime now; Succeeded(sys::ReadLocalTime(&now))) {
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    record.removed = text;
  }
  record.build = ProgramBuild();
  return record;
}

// The copy under the first free name in `folder`, with its record's temporary file made
// before it (the sign of a backup not yet whole) and left open in *pending; empty when the
// folder takes none.
std::wstring CopyInto(sys::CheckedFile& file, const sys::HeldFolder& folder, const std::wstring& name,
                      sys::File* pending) {
  for (int n = 0; n < kNamesPerFolder; ++n) {
    const std::wstring candidate = name + (n == 0 ? L"" : L"_" + std::to_wstring(n));
    const std::wstring temporary = candidate + kBackupRecordTemporarySuffix;
    if (const Status created = folder.CreateNew(temporary, pending); Failed(created)) {
      // Another backup of that name is being made, or was cut short and stays until recovered.
      if (Win32ErrorOf(created) == win32_error::kFileExists) continue;
      break;
    }
    const Status copied = file.CopyTo(folder, candidate);
    if (Succeeded(copied)) return candidate;
    const std::uint32_t error = Win32ErrorOf(copied);
    pending->Close();
    static_cast<void>(folder.Remove(temporary));
    if (error != win32_error::kFileExists && error != win32_error::kAlreadyExists) break;
  }
  return {};
}

// The backups of one folder, found by one reading of its names when the process made its
// first backup, and then by the backups it made itself. Records are read only for names that
// a file to be backed up could share, and each at most once.
struct FolderBackups {
  struct Known {
    std::wstring name;
    std::uint32_t serial = 0;
    std::uint64_t size = 0;
    std::wstring md5;
  };

  // A backup as pruning weighs it: its copy's size, and when it was made (its record's last
  // write time; a copy without a record is weighed by its own).
  struct Stored {
    std::wstring name;
    std::uint64_t size = 0;
    bool current = false;  // made in the present scan, which pruning never takes
  };

  std::wstring folder;                          // as BackupFolders names it; empty: none
  std::multimap<std::wstring, std::wstring> unread;  // upper-case name -> name, record not read yet
  std::multimap<std::wstring, Known> known;     // upper-case original path -> its backups
  std::multimap<std::uint64_t, Stored> stored;  // made -> backup, oldest first
  std::uint64_t stored_bytes = 0;

  void Store(std::uint64_t made, Stored backup) {
    stored_bytes += backup.size;
    stored.emplace(made, std::move(backup));
  }

  // Removes, oldest first, the backups of earlier scans made before `oldest` (0: none), then
  // those beyond `budget` bytes (0: no budget). A backup whose copy cannot be removed stays
  // counted; its record goes only with it.
  void Prune(const sys::HeldFolder& held, std::uint64_t oldest, std::uint64_t budget) {
    for (auto it = stored.begin(); it != stored.end();) {
      const bool old = it->first < oldest;
      const bool over = budget != 0 && stored_bytes > budget;
      if (!old && !over) break;
      // One removed meanwhile (restored, say) is forgotten like one removed now.
      const auto removed = [&held, &it] {
        const Status status = held.Remove(it->second.name);
        return Succeeded(status) || Win32ErrorOf(status) == win32_error::kFileNotFound;
      };
      if (it->second.current || !removed()) {
        ++it;
        continue;
      }
      static_cast<void>(held.Remove(it->second.name + kBackupRecordSuffix));
      stored_bytes -= it->second.size;
      it = stored.erase(it);
    }
  }

  void Learn(const std::wstring& name, const BackupRecord& record) {
    known.emplace(ToUpperCase(record.path), Known{name, record.serial, record.size, record.md5});
  }

  // Reads the records of the unread backups whose names could be those of a file named like
  // `stem` (upper case, with its "_").
  void ReadRecordsOf(const std::wstring& stem) {
    for (auto it = unread.lower_bound(stem); it != unread.end() && it->first.starts_with(stem);) {
      if (BackupRecord record; Succeeded(ReadBackupRecord(PathIn(folder, it->second + kBackupRecordSuffix), &record))) {
        Learn(it->second, record);
      }
      it = unread.erase(it);
    }
  }
};

// Whether the backup `known` of the original at `path` is still there as it was noted: its
// copy of the size noted, and its record naming the same original and content.
bool StillThere(const std::wstring& folder, const FolderBackups::Known& known, const std::wstring& path) {
  std::uint64_t size = 0;
  BackupRecord record;
  const sys::File copy = sys::File::OpenToRead(PathIn(folder, known.name), sys::kShareRead, &size);
  return copy.IsOpen() && size == known.size &&
         Succeeded(ReadBackupRecord(PathIn(folder, known.name + kBackupRecordSuffix), &record)) &&
         record.serial == known.serial && record.size == known.size && record.md5 == known.md5 &&
         EqualsNoCase(record.path, path);
}

// Finishes or removes what backups cut short left in `held`, and notes its backups as unread.
void ReadFolder(const sys::HeldFolder& held, FolderBackups* backups) {
  sys::DirectoryListing listing;
  if (Failed(listing.Open(backups->folder + L"\\*"))) return;
  std::map<std::wstring, std::uint64_t> copies;  // name -> size
  std::set<std::wstring> records;
  std::vector<std::wstring> temporaries;
  sys::FindData found;
  while (listing.Next(&found)) {
    if ((found.attributes & (sys::kAttrDirectory | sys::kAttrReparsePoint)) != 0) continue;
    if (EndsWithNoCase(found.name, kBackupRecordTemporarySuffix)) {
      temporaries.push_back(found.name);
    } else if (EndsWithNoCase(found.name, kBackupRecordSuffix)) {
      records.insert(found.name);
    } else {
      copies.emplace(found.name, found.size);
    }
  }
  const std::size_t suffix = std::size(kBackupRecordTemporarySuffix) - 1;
  for (const std::wstring& temporary : temporaries) {
    const std::wstring name = temporary.substr(0, temporary.size() - suffix);
    const std::wstring record_name = name + kBackupRecordSuffix;
    const auto copy = copies.find(name);
    if (copy != copies.end() && !records.contains(record_name)) {
      // The record is written after the copy is whole and digested: a whole record vouches
      // for its copy. Anything less, and the original is still where it was.
      BackupRecord record;
      if (Succeeded(ReadBackupRecord(held.PathOf(temporary), &record)) && record.size == copy->second &&
          Succeeded(held.Rename(temporary, record_name))) {
        continue;
      }
      static_cast<void>(held.Remove(name));
      copies.erase(copy);
    }
    static_cast<void>(held.Remove(temporary));
  }
  for (const auto& [name, size] : copies) {
    backups->unread.emplace(ToUpperCase(name), name);
    const std::wstring record_name = name + kBackupRecordSuffix;
    std::uint64_t made = 0;
    if (Failed(held.ModifiedTime(records.contains(record_name) ? record_name : name, &made))) made = 0;
    backups->Store(made, {name, size, false});
  }
}

class BackupIndex {
 public:
  std::mutex mutex;

  void Load() {
    limits_ = ReadBackupLimits();
    folders_.clear();
    for (const std::wstring& folder : BackupFolders()) {
      FolderBackups backups;
      backups.folder = folder;
      if (sys::HeldFolder held; !folder.empty() && Succeeded(sys::HeldFolder::Open(folder, &held))) {
        ReadFolder(held, &backups);
      }
      folders_.push_back(std::move(backups));
    }
    loaded_ = true;
  }
  bool loaded() const { return loaded_; }
  std::vector<FolderBackups>& folders() { return folders_; }
  const BackupLimits& limits() const { return limits_; }
  void set_limits(const BackupLimits& limits) { limits_ = limits; }

 private:
  bool loaded_ = false;
  BackupLimits limits_;
  std::vector<FolderBackups> folders_;
};

BackupIndex& Index() {
  static BackupIndex index;
  return index;
}

// The backup of the same volume, path, size and content as `original`, if one is there.
std::optional<std::wstring> EarlierBackup(sys::CheckedFile& file, const Original& original,
                                          std::vector<FolderBackups>& folders) {
  const std::wstring stem = ToUpperCase(NameStem(original.path));
  const std::wstring key = ToUpperCase(original.path);
  std::optional<std::wstring> md5;  // of the held file, read once a candidate needs it
  for (FolderBackups& backups : folders) {
    backups.ReadRecordsOf(stem);
    const auto [first, last] = backups.known.equal_range(key);
    for (auto it = first; it != last;) {
      const FolderBackups::Known& known = it->second;
      if (known.serial != original.volume.serial || known.size != original.size) {
        ++it;
        continue;
      }
      if (!md5) md5 = Md5OfHeld(file);
      if (md5->empty()) return std::nullopt;
      if (known.md5 != *md5) {
        ++it;
        continue;
      }
      // Restored or removed by someone since it was noted.
      if (!StillThere(backups.folder, known, original.path)) {
        it = backups.known.erase(it);
        continue;
      }
      return std::wstring(PlainFormOf(PathIn(backups.folder, known.name)));
    }
  }
  return std::nullopt;
}

// Whether a backup of `size` bytes leaves the free space of `held`'s volume above the floor.
// A volume that cannot say is taken at its word when the copy fails.
// The backup folders, the state folder named by `state_folder` (made, or only named).
std::vector<std::wstring> BackupFoldersIn(Status (*state_folder)(std::wstring*)) {
  std::vector<std::wstring> folders(2);
  if (const std::wstring program_folder = ProgramFolder(); !program_folder.empty() && sys::ProgramFolderTakesState()) {
    folders[0] = program_folder + kBackupFolderName;
  }
  if (std::wstring data_folder; Succeeded(state_folder(&data_folder))) folders[1] = data_folder + L"\\" + kBackupFolderName;
  return folders;
}

bool RoomFor(const sys::HeldFolder& held, std::uint64_t size, const BackupLimits& limits) {
  std::uint64_t free_bytes = 0, total_bytes = 0;
  if (Failed(held.FreeSpace(&free_bytes, &total_bytes))) return true;
  const std::uint64_t floor = limits.FloorFor(total_bytes);
  return free_bytes >= floor && free_bytes - floor >= size;
}

}  // namespace

std::wstring BackupFileName(std::wstring_view path, std::uint32_t tick_count) {
  // Printed signed, so after 24.8 days of uptime the suffix is negative ("x.exe_-123").
  return NameStem(path) + std::to_wstring(static_cast<std::int32_t>(tick_count));
}

std::vector<std::wstring> BackupFolders() { return BackupFoldersIn(sys::GetLocalDataFolder); }

BackupCopy BackupFile(sys::CheckedFile& file, const std::wstring& path, const BackupOrigin& origin) {
  BackupIndex& index = Index();
  std::lock_guard lock(index.mutex);
  if (!index.loaded()) index.Load();
  const Original original = Describe(file, path);
  if (std::optional<std::wstring> earlier = EarlierBackup(file, original, index.folders())) return {*earlier, true};

  const std::wstring name = BackupFileName(path, sys::TickCount());
  for (FolderBackups& backups : index.folders()) {
    sys::HeldFolder held;
    if (backups.folder.empty() || !UsableFolder(backups.folder) || Failed(sys::HeldFolder::Open(backups.folder, &held))) {
      continue;
    }
    // The size the copy takes at most: a sparse file's holes stay holes, but the floor is kept
    // whatever the file system makes of them.
    if (!RoomFor(held, original.size, index.limits())) continue;
    sys::File pending;
    const std::wstring made = CopyInto(file, held, name, &pending);
    if (made.empty()) continue;
    const BackupRecord record = RecordOf(file, held.PathOf(made), original, origin);
    const std::string text = FormatBackupRecord(record);
    const bool written = Succeeded(pending.Write(text.data(), text.size())) && Succeeded(pending.Flush());
    pending.Close();
    const std::wstring temporary = made + kBackupRecordTemporarySuffix;
    if (written && Succeeded(held.Rename(temporary, made + kBackupRecordSuffix))) {
      backups.Learn(made, record);
    } else {
      // A backup whose record could not be written is still a backup; it is listed as of
      // unknown origin.
      static_cast<void>(held.Remove(temporary));
    }
    backups.Store(sys::SystemFileTime(), {made, original.size, true});
    backups.Prune(held, 0, index.limits().budget_bytes);
    // The plain form, as the log and the report show paths.
    return {std::wstring(PlainFormOf(held.PathOf(made))), false};
  }
  return {};
}

bool BackupCouldTake(std::uint64_t size) {
  const BackupLimits limits = ReadBackupLimits();
  for (const std::wstring& folder : BackupFoldersIn(sys::NameLocalDataFolder)) {
    if (folder.empty()) continue;
    // A folder not made yet would be made below the nearest one that is there, on its volume.
    std::wstring at = folder;
    while (!at.empty() && !sys::IsDirectoryPath(at)) {
      at = IsDriveRoot(at) ? std::wstring() : std::wstring(ParentPart(at));
      if (at.size() == 2 && at[1] == L':') at += L'\\';
    }
    sys::HeldFolder held;
    if (at.empty() || sys::IsOnReadOnlyMedium(at) || Failed(sys::HeldFolder::Open(at, &held))) continue;
    if (RoomFor(held, size, limits)) return true;
  }
  return false;
}

void DiscardBackup(const std::wstring& backup) {
  std::lock_guard lock(Index().mutex);
  // The index forgets it when it finds it gone. The copy goes first: a record without its
  // copy names no backup.
  const std::wstring exact = ExactVerbatimPath(backup);
  static_cast<void>(sys::RemoveFile(exact));
  static_cast<void>(sys::RemoveFile(exact + kBackupRecordSuffix));
  for (FolderBackups& backups : Index().folders()) {
    for (auto it = backups.stored.begin(); it != backups.stored.end(); ++it) {
      if (it->second.current && EqualsNoCase(PathIn(backups.folder, it->second.name), exact)) {
        backups.stored_bytes -= it->second.size;
        backups.stored.erase(it);
        return;
      }
    }
  }
}

void RecoverBackups() {
  BackupIndex& index = Index();
  std::lock_guard lock(index.mutex);
  index.Load();
}

void PruneBackups() {
  BackupIndex& index = Index();
  std::lock_guard lock(index.mutex);
  if (!index.loaded()) {
    index.Load();
  } else {
    index.set_limits(ReadBackupLimits());
  }
  const BackupLimits& limits = index.limits();
  const std::uint64_t now = sys::SystemFileTime();
  const std::uint64_t age = static_cast<std::uint64_t>(limits.max_age_days) * kFileTimePerDay;
  const std::uint64_t oldest = limits.max_age_days != 0 && now > age ? now - age : 0;
  for (FolderBackups& backups : index.folders()) {
    for (auto& [made, backup] : backups.stored) backup.current = false;
    sys::HeldFolder held;
    if (backups.folder.empty() || Failed(sys::HeldFolder::Open(backups.folder, &held))) continue;
    backups.Prune(held, oldest, limits.budget_bytes);
  }
}

Status GetBackupFolder(std::wstring* folder) {
  const std::wstring program_folder = ProgramFolder();
  if (program_folder.empty()) return kFail;
  *folder = program_folder + kBackupFolderName;
  return kOk;
}

}  // namespace nox
