// One file removed by the removal services during a request, as the program's report lists it.
#pragma once

#include <cstdint>
#include <string>

#include "detect/threat_kind.h"

namespace nox {

// What became of a file found for removal.
enum class RemovalStatus {
  kDeleted,         // gone from the folder that held it
  kDeferred,        // left for deletion at the next start
  kKept,            // left in place: no backup could be made of a file found by name or form
  kWriteProtected,  // left in place: its medium takes no change
  kTooLarge,        // left in place: found by name or form alone, and far larger than any worm
  kFailed,          // left in place: it could not be reached without a link on the way, or is no file
};

struct RemovalRecord {
  std::wstring path;
  ThreatKind kind = 0;
  RemovalStatus status = RemovalStatus::kDeleted;
  std::wstring md5;       // empty when it could not be computed
  std::uint32_t crc32 = 0;
  std::wstring backup;    // the backup's drive path; empty when none was made
  std::wstring lure;      // a payload's: the shortcut that named it; empty for every other removal
};

}  // namespace nox
