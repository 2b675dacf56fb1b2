// The file scanner and its CRC-32 signature set: loaded from resource TEXTTYPE 213 and grown
// by removals of autorun files, so that copies of the same file are known-bad from then on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detect/folder_icon.h"
#include "detect/known_bad_md5.h"
#include "scan/threat_kind.h"
#include "sys/status.h"

namespace nox {

class ScanEngine;

// The folder checks' answer for an item that is absent or must not be touched.
inline constexpr Status kAbsentOrProtected = 3;

class FileScanner {
 public:
  // Loads the CRC set from resource 213. kFail when the resource is missing or empty (the set
  // then starts empty) or one of its groups reads as 0 (the values before it are kept).
  Status Load(ScanEngine* owner);

  // The CRC-32 set, kept sorted ascending for binary search. Touched on the worker thread only.
  bool ContainsCrc(std::uint32_t crc) const;
  // Adds `crc` unless the set holds it already.
  void AddCrc(std::uint32_t crc);
  const std::vector<std::uint32_t>& crc_set() const { return crc_set_; }

  // The owner whose counters the checks raise, for a scanner used without Load.
  void SetOwner(ScanEngine* owner) { owner_ = owner; }
  // The folder-icon heuristic's reference icons, from the program's resources; held until the
  // controller shuts down.
  void LoadFolderIcons() { icons_.LoadIcons(); }
  void ReleaseFolderIcons() { icons_.Release(); }
  // One more known-bad MD5 text for the rest of the run (see KnownBadMd5List::Add).
  void AddKnownBadMd5(std::wstring_view md5) { md5_list_.Add(md5); }

  // Decides whether the file at `path` is a threat and removes it if so: CRC-32 set, built-in
  // MD5 list, the Induc test and the folder-icon heuristic, in that order. Files of fewer than
  // 1,025 or more than 3,145,727 bytes are neither examined nor counted (file_check.cpp).
  void CheckFile(const std::wstring& path);

  // The worm companions beside or inside a folder (companion_checks.cpp). None of them consults
  // the read-only scan or ends a process. A removal is counted as a heuristic finding and
  // logged as kKindCompanion.
  // kAbsentOrProtected when `path` holds a protected fragment (compared as it stands), is a
  // link or does not exist; kFail when it is not a PE image; kOk when it was removed (deleted
  // now or at the next start).
  Status RemoveCompanionExecutable(const std::wstring& path);
  // On fixed drives (type 3) a hidden `folder` becomes visible (attributes normal) and counts
  // as repaired: kFail then, and for every other drive type; kOk when it is not hidden.
  Status UnhideAfterCompanion(const std::wstring& folder, std::int32_t drive_type);
  // A Desktop.ini of 31 to 1,023 bytes holding "iconfile=recycle.exe" (in any case) is removed:
  // kOk. kAbsentOrProtected when it does not exist or is a link; kFail otherwise.
  Status CheckDesktopIni(const std::wstring& path);

  // Deletes now or at the next start, with a backup; counts, lists and (when `logged`) logs it.
  // Also the removal of the root sweep's "Recycled.exe".
  void Remove(const std::wstring& path, ThreatKind kind, const std::wstring& md5, std::uint32_t crc, bool logged);

 private:
  // The end of a check that found a threat of kind 0, 1 or 8: counted, its process ended, then
  // removed unless the scan is read-only.
  void RemoveThreat(const std::wstring& path, ThreatKind kind, bool executable, const std::wstring& md5,
                    std::uint32_t crc);

  ScanEngine* owner_ = nullptr;
  std::vector<std::uint32_t> crc_set_;
  FolderIconMatcher icons_;
  KnownBadMd5List md5_list_;
  // Set by the folder-icon test of the current check.
  bool heuristic_match_ = false;
  // CheckFile's buffer for a whole file, made once at the largest checked size and reused, so
  // that a walk neither allocates nor clears memory per file.
  std::unique_ptr<std::uint8_t[]> content_buffer_;
};

}  // namespace nox
