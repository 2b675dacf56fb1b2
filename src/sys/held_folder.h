// A folder of the program's own (the backups') held while many entries are made in it, each
// under the exact name the program chose. Windows compares names without regard to case by
// itself; the Linux layer would otherwise look every missing name up again in a reading of
// the whole folder, so that making N entries in one folder would read it N times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/status.h"

namespace nox::sys {

class CheckedFile;

class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Holds the existing folder at drive path `path`. kAccessDenied when it is a link, junction
  // or other reparse point, or no folder; no change made in it passes through one on the way
  // either (files.h).
  static Status Open(const std::wstring& path, HeldFolder* out);

  bool IsOpen() const { return !path_.empty(); }
  // The names every call takes: one entry's, never a path through the folder or out of it
  // (kInvalidName).
  static bool IsEntryName(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos;
  }
  // The path that reaches entry `name` exactly as spelt (its \\?\ form), for reading it.
  std::wstring PathOf(const std::wstring& name) const { return ExactVerbatimPath(JoinPath(path_, name)); }
  // A new file `name` open for writing into *file; fails with kFileExists when any entry has
  // that name, leaving *file closed on every failure.
  // On Linux it is readable and writable by its owner only (0600), never executable.
  Status CreateNew(const std::wstring& name, File* file) const;
  // Gives file `from` the name `to`, replacing a file of that name.
  Status Rename(const std::wstring& from, const std::wstring& to) const;
  Status Remove(const std::wstring& name) const;
  // The last write time of entry `name`: 100-nanosecond units since 1601-01-01 UTC.
  Status ModifiedTime(const std::wstring& name, std::uint64_t* filetime) const;
  // The bytes free to the program on the folder's volume, and the volume's size.
  Status FreeSpace(std::uint64_t* free_bytes, std::uint64_t* total_bytes) const;

 private:
  friend class CheckedFile;

  std::wstring path_;  // the folder's drive path as it was opened
  // Linux: the folder's descriptor, which every entry is made relative to. Windows reaches the
  // entries by path and keeps none.
  std::intptr_t folder_ = -1;
};

}  // namespace nox::sys
