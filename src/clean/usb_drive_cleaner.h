// The removable-drive disinfection: the sweep of drive roots (autorun.inf, "Recycled.exe",
// top-level folders and files) and the deep walk of whole drives that removes the executables
// dressed as the user's folders and makes the folders and documents a worm hid visible again.
// Links and junctions are never followed, checked, changed or removed: they could lead off
// the drive or round in a circle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clean/file_check.h"
#include "clean/read_ahead_listing.h"
#include "clean/read_ahead_pool.h"
#include "fs/drive_enumerator.h"
#include "removal/scan_context.h"
#include "sys/status.h"
#include "sys/volumes.h"

namespace nox {

// What a worm appends to a folder's name to dress the folder as a program: ".exe", 94 spaces
// that push the rest out of sight, and its mark.
inline constexpr std::size_t kDisguiseSpaces = 94;
inline const std::wstring kFolderDisguise = L".exe" + std::wstring(kDisguiseSpaces, L' ') + L"AI_Boy";

class UsbDriveCleaner {
 public:
  UsbDriveCleaner(ScanContext& context, FileCheck& file_check) : context_(context), file_check_(file_check) {}

  // The top level of every root in order: on removable drives (type 2) the autorun.inf is
  // deleted and the root immunised, and "Recycled.exe" is removed; elsewhere an autorun.inf
  // goes to the autorun analysis. Folders get the folder checks, other files the file check.
  // A root with no entries at all counts as listed to its end; a root that cannot be listed
  // (not ready, an empty card-reader slot) is skipped, and one whose listing ends in error is
  // swept as far as it was listed: either way the sweep goes on with the next root. kFail for
  // an empty list or a stop request; else kOk.
  Status SweepRoots(const DriveList& drives);
  // Whether the sweep immunises removable roots (on unless a command line asks otherwise);
  // set before the scans start.
  void SetImmunise(bool immunise) { immunise_ = immunise; }
  // The threads the walks read files with (ReadAheadThreadsFor: 0 follows the CPU); set
  // before the scans start.
  void SetReadAheadThreads(int threads) { read_ahead_threads_ = ReadAheadThreadsFor(threads); }
  int read_ahead_threads() const { return read_ahead_threads_; }
  // WalkFolder over each root in order. kFail for an empty list; else the result of the last
  // drive walked. A walk ended by a stop request skips the remaining drives.
  Status ScanDrives(const DriveList& drives);
  // Walks `folder` (a drive path spelt with backslashes, ending in one) and everything below
  // it: on removable drives hidden folders and documents become visible, except folders that
  // hold an immunisation's marker; files below the top level get the file check; folders other
  // than the backup folder get the folder checks. Every entry is reached by the name it was
  // listed under (ReachablePath: the \\?\ form where a plain path would not reach it, such as
  // a device name, a trailing dot or space, or 260 characters or more); lower-cased paths serve
  // only the tests of document extensions. kFail when the folder cannot be listed (a folder
  // with no entries at all, an empty root, is walked to its end), its listing ends in error or
  // a stop was requested. The files' reading runs ahead on read_ahead_threads() threads; the
  // decisions and changes come in the listing's order on the calling thread all the same.
  Status WalkFolder(const std::wstring& folder, sys::DriveType drive_type);

  // The folder checks take `folder` as listed (spelt with backslashes, no trailing one) and
  // reach every name they build from it through ReachablePath.
  //
  // Undisguises `*folder`, then removes the executables named after it (".exe", ".scr", the
  // padded "AI_Boy.exe"); each removal makes a hidden folder on a fixed drive visible. The
  // last removal's result.
  Status CheckFakeFolderExecutables(std::wstring* folder, sys::DriveType drive_type);
  // A folder whose name holds the disguise gets the part before it back: kOk, with `*folder`
  // the new name. When that name is taken it is moved to the name with a tick-count suffix
  // instead, and `*folder` still becomes the name without it: kFail. kFail, changing nothing,
  // when its name lacks the disguise or starts with it.
  Status UndisguiseFolder(std::wstring* folder);
  // Removes the companion DLLs inside `folder`, then checks its Desktop.ini; the latter's result.
  Status CheckFolderCompanions(const std::wstring& folder);

 private:
  // What stays the same throughout one walk. `backup_folder` is the program's backup folder,
  // never walked: asked once per walk.
  struct Walk {
    sys::DriveType drive_type;
    const std::wstring& backup_folder;
    ReadAheadScope& read_ahead;
  };
  // Walks `folder`, on its listing made ahead when there is one.
  Status WalkFolderAt(const Walk& walk, const std::wstring& folder, int level,
                      std::unique_ptr<ReadAheadListing> listed_ahead);
  // The file check of a listed file, on its reading done ahead when there is one.
  void CheckListedFile(const std::wstring& path, std::optional<ReadAheadPool::Ticket> ticket, ReadAheadPool& pool);
  void RemoveRecycledExe(const std::wstring& path);

  ScanContext& context_;
  FileCheck& file_check_;
  std::atomic<bool> immunise_{true};
  std::atomic<int> read_ahead_threads_{ReadAheadThreadsFor(0)};
};

}  // namespace nox
