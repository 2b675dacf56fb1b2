// The root sweep, the deep walk and the folder checks of the removable-drive disinfection.
#include "clean/usb_drive_cleaner.h"

#include <cwctype>

#include "clean/autorun_analyzer.h"
#include "clean/companion_checks.h"
#include "clean/read_ahead_listing.h"
#include "clean/shortcut_lures.h"
#include "clean/worm_hidden.h"
#include "detect/threat_kind.h"
#include "fs/verbatim_path.h"
#include "removal/backup.h"
#include "removal/immunisation.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/volumes.h"

namespace nox {
namespace {

// The documents a worm hides on removable drives, found anywhere in the lower-cased path.
constexpr std::wstring_view kDocumentExtensions[] = {
    L".doc", L".corvane", L".txt", L".exe", L".ppt", L".xls", L".rar", L".zip", L".gif", L".jpeg", L".jpg", L".bmp",
};

bool HasAttribute(std::uint32_t attributes, std::uint32_t bit) { return (attributes & bit) != 0; }

bool IsLink(std::uint32_t attributes) {
  return attributes != sys::kInvalidAttributes && HasAttribute(attributes, sys::kAttrReparsePoint);
}

std::wstring LowerCase(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
  return text;
}

bool NamesDocument(const std::wstring& lower_path) {
  for (std::wstring_view extension : kDocumentExtensions) {
    if (lower_path.find(extension) != std::wstring::npos) return true;
  }
  return false;
}

// The listing could not begin because the folder has no entries at all, as a drive root
// without files has not even dot entries.
bool NothingListed(Status opened) { return opened == StatusFromWin32(win32_error::kFileNotFound); }

}  // namespace

Status UsbDriveCleaner::SweepRoots(const DriveList& drives) {
  if (drives.empty()) return kFail;
  for (const DriveEntry& drive : drives) {
    if (context_.StopRequested()) return kFail;
    sys::DirectoryListing listing;
    const Status opened = listing.Open(ReachablePath(drive.root + L"*.*"));
    const bool listed = Succeeded(opened);
    // An empty root has nothing to list, not even dot entries: it is swept like any other (a
    // new stick still gets immunised). A root that cannot be listed at all (an empty
    // card-reader slot, a drive not ready) is left out, and the drives after it are swept.
    if (!listed && !NothingListed(opened)) continue;
    const bool removable = drive.type == sys::DriveType::kRemovable;
    if (removable) {
      // An autorun.inf that stays (a folder, such as an earlier immunisation) is left alone.
      const std::wstring autorun = drive.root + L"autorun.inf";
      if (!IsLink(sys::GetAttributes(autorun))) {
        // Deleted or not, what stands there decides the immunisation.
        if (sys::PathExists(autorun)) static_cast<void>(context_.removal.Remove({autorun, kKindAutorun, Occasion::kNamed}));
        if (immunise_ && !context_.changes.Exists(autorun) &&
            Succeeded(context_.changes.Immunise(autorun, "free autorun.inf"))) {
          ++context_.tally.immunised;
        }
      }
    }
    sys::FindData entry;
    // A listing that ends in error leaves the rest of this root, not the drives after it.
    while (listed && listing.Next(&entry)) {
      if (context_.StopRequested()) return kFail;
      if (HasAttribute(entry.attributes, sys::kAttrReparsePoint)) continue;
      std::wstring path = drive.root + entry.name;
      // The removable roots are swept twice: what a dry run planned to remove the first time,
      // a real run would not list the second.
      if (context_.changes.ChangedBefore(path)) continue;
      if (HasAttribute(entry.attributes, sys::kAttrDirectory)) {
        // The fixed-drive type makes a companion's removal also show the folder again.
        // A folder shown again by the first sweep is not hidden to the second.
        if (HasAttribute(entry.attributes, sys::kAttrHidden) && !context_.changes.WasUnhidden(path)) {
          static_cast<void>(CheckFakeFolderExecutables(&path, sys::DriveType::kFixed));
        }
        static_cast<void>(CheckFolderCompanions(path));
      } else if (EqualsNoCase(entry.name, L"autorun.inf")) {
        if (!removable) static_cast<void>(AnalyseAutorun(context_, ReachablePath(path)));
      } else if (removable && EqualsNoCase(entry.name, L"Recycled.exe")) {
        RemoveRecycledExe(ReachablePath(path));
      } else if (removable && NamesShortcut(entry.name) && CheckShortcut(context_, path)) {
        continue;
      } else {
        file_check_.CheckFile(ReachablePath(path));
      }
    }
  }
  return kOk;
}

// Known by its name alone: no signature needed, and no process is ended for it.
void UsbDriveCleaner::RemoveRecycledExe(const std::wstring& path) {
  ++context_.tally.scanned;
  // What became of it shows in the counters, the log and the report.
  static_cast<void>(context_.removal.Remove({path, kKindAutorun, Occasion::kFound}));
}

Status UsbDriveCleaner::ScanDrives(const DriveList& drives) {
  Status result = kFail;
  for (const DriveEntry& drive : drives) {
    context_.tally.walked_drive = drive.root.empty() ? L'\0' : drive.root[0];
    result = WalkFolder(drive.root, drive.type);
    if (Failed(result) && context_.StopRequested()) break;
  }
  return result;
}

Status UsbDriveCleaner::WalkFolder(const std::wstring& folder, sys::DriveType drive_type) {
  std::wstring backup_folder;
  static_cast<void>(GetBackupFolder(&backup_folder));
  // Its workers end with this walk, also when a stop request ends it.
  ReadAheadPool pool(file_check_, read_ahead_threads_);
  ReadAheadScope read_ahead{pool, context_.changes};
  return WalkFolderAt({drive_type, backup_folder, read_ahead}, folder, 1, nullptr);
}

Status UsbDriveCleaner::WalkFolderAt(const Walk& walk, const std::wstring& folder, int level,
                                     std::unique_ptr<ReadAheadListing> listed_ahead) {
  const sys::DriveType drive_type = walk.drive_type;
  std::unique_ptr<ReadAheadListing> listing = std::move(listed_ahead);
  // A listing made ahead of the walk's latest change, or under the folder's former name, is
  // made again.
  if (!listing || !listing->StandsFor(folder)) {
    listing = std::make_unique<ReadAheadListing>(walk.read_ahead, folder, level != 1);
    // An empty root lists nothing, not even dot entries: it is walked to its end.
    if (const Status opened = listing->Open(); Failed(opened)) return NothingListed(opened) ? kOk : kFail;
  }
  sys::FindData entry;
  std::optional<ReadAheadPool::Ticket> ticket;
  std::unique_ptr<ReadAheadListing> folder_ahead;
  while (listing->Next(&entry, &ticket, &folder_ahead)) {
    if (context_.StopRequested()) return kFail;
    if (HasAttribute(entry.attributes, sys::kAttrReparsePoint)) continue;
    // The name as listed: a twin that differs only in case, or a name the plain form cannot
    // reach, is still this very entry.
    std::wstring path = folder + entry.name;
    // What a dry run has planned to remove, a real run would not list.
    if (context_.changes.ChangedBefore(path)) continue;
    const bool hidden = HasAttribute(entry.attributes, sys::kAttrHidden) && !context_.changes.WasUnhidden(path);
    const bool is_folder = HasAttribute(entry.attributes, sys::kAttrDirectory);
    const bool removable = drive_type == sys::DriveType::kRemovable;
    if (removable && hidden && (is_folder ? !IsImmunisedFolder(path) : NamesDocument(LowerCase(path)))) {
      ShowWormHidden(context_, path, "hidden by a worm");
    }
    if (!is_folder) {
      // A drive's top-level files are the sweep's.
      if (level == 1) continue;
      if (removable && NamesShortcut(entry.name) && CheckShortcut(context_, path)) continue;
      CheckListedFile(ReachablePath(path), ticket, walk.read_ahead.pool);
      continue;
    }
    if (EqualsNoCase(path, walk.backup_folder)) continue;
    // Each check logs and counts what it did; neither stops the walk.
    if (hidden) static_cast<void>(CheckFakeFolderExecutables(&path, drive_type));
    static_cast<void>(CheckFolderCompanions(path));
    // The listing goes on whatever happens below, unless the user asked to stop.
    if (Failed(WalkFolderAt(walk, path + L'\\', level + 1, std::move(folder_ahead))) && context_.StopRequested()) {
      return kFail;
    }
  }
  return Succeeded(listing->EndStatus()) ? kOk : kFail;
}

void UsbDriveCleaner::CheckListedFile(const std::wstring& path, std::optional<ReadAheadPool::Ticket> ticket,
                                      ReadAheadPool& pool) {
  if (ticket) {
    // Read ahead of this decision: a file that changed since is decided on what was read, as
    // any file can change after the check has read it.
    if (std::optional<ContentReading> reading = pool.Take(*ticket)) {
      file_check_.Decide(path, *reading);
      return;
    }
  }
  file_check_.CheckFile(path);
}

Status UsbDriveCleaner::CheckFakeFolderExecutables(std::wstring* folder, sys::DriveType drive_type) {
  static_cast<void>(UndisguiseFolder(folder));
  // A dry run leaves the folder under its present name; the companions carry the new one.
  const std::wstring named = context_.changes.CurrentPath(*folder);
  const std::wstring candidates[] = {
      named + L".exe",
      named + L".scr",
      named + std::wstring(kDisguiseSpaces, L' ') + L"AI_Boy.exe",
  };
  Status result = kFail;
  for (const std::wstring& candidate : candidates) {
    result = RemoveCompanionExecutable(context_, ReachablePath(candidate));
    if (result == kOk) static_cast<void>(UnhideAfterCompanion(context_, ReachablePath(*folder), drive_type));
  }
  return result;
}

Status UsbDriveCleaner::UndisguiseFolder(std::wstring* folder) {
  const std::size_t name_at = folder->rfind(L'\\') + 1;
  const std::size_t at = FindNoCase(std::wstring_view(*folder).substr(name_at), kFolderDisguise);
  if (at == std::wstring::npos || at == 0) return kFail;
  const std::wstring undisguised = folder->substr(0, name_at + at);
  // Met again (the root sweep, then the walk) under the name a dry run's drive keeps: a real
  // run would list it by its new name.
  if (FileNamePart(context_.changes.CurrentPath(*folder)) != FileNamePart(*folder)) return kFail;
  return context_.changes.RenameFolder(folder, undisguised, "disguised folder name");
}

Status UsbDriveCleaner::CheckFolderCompanions(const std::wstring& folder) {
  for (const std::wstring_view dll : kFolderCompanionDlls) {
    static_cast<void>(RemoveCompanionExecutable(context_, ReachablePath(folder + L'\\' + std::wstring(dll))));
  }
  return CheckDesktopIni(context_, ReachablePath(folder + L"\\Desktop.ini"));
}

}  // namespace nox
