// One file removed by the removal services during a request, as the program's report lists it.
#pragma once

#include <cstdint>
#include <string>

#include "detect/threat_kind.h"

namespace nox {

struct RemovalRecord {
  std::wstring path;
  ThreatKind kind = 0;
  bool deferred = false;  // left for deletion at the next start
  std::wstring md5;       // empty when it could not be computed
  std::uint32_t crc32 = 0;
  bool kept = false;      // left in place: no backup could be made of a file found by name or form
  std::wstring backup;    // the backup's drive path; empty when none was made
  std::wstring lure;      // a payload's: the shortcut that named it; empty for every other removal
};

}  // namespace nox
