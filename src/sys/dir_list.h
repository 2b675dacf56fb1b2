// Directory listing in the FindFirstFile style: a folder and a wildcard pattern in, one entry
// at a time out, in no particular order. "." and ".." are never returned. Symbolic links
// and junctions are reported as entries with kAttrReparsePoint, never followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sys/status.h"

namespace nox::sys {

struct FindData {
  std::wstring name;  // the entry's own name, not its path
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
};

class DirectoryListing {
 public:
  DirectoryListing();
  ~DirectoryListing();
  DirectoryListing(DirectoryListing&&) noexcept;
  DirectoryListing& operator=(DirectoryListing&&) noexcept;

  // `pattern` is a path whose last component may hold wildcards ("E:\dir\*", "E:\*.exe").
  // A folder without a single entry that matches fails with kFileNotFound's status.
  Status Open(const std::wstring& pattern);
  // False at the end (LastError() is then kNoMoreFiles) or on failure.
  bool Next(FindData* entry);
  // Once Next returned false: kOk when the listing ran to its end, else the status of what
  // ended it, so that a walk tells an end from an error without asking the thread's last error.
  Status EndStatus() const { return end_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  Status end_ = kOk;
};

}  // namespace nox::sys
