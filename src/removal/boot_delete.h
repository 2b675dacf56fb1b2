// Deleting a file now or, when it stays locked, at the next start of the system: the system's
// pending-deletion list and the boot-time deletion list that the boot driver reads.
#pragma once

#include <string>

#include "detect/threat_kind.h"
#include "sys/status.h"

namespace nox {

// What a backup means to a removal.
enum class BackupRule {
  kNone,      // no backup is made
  kWanted,    // a backup is made where one can be; the file goes either way
  kRequired,  // without a backup the file stays: its detection could be wrong
};

struct RemovalOutcome {
  enum Result {
    kGone,      // deleted now, or already gone (or the path is a folder)
    kDeferred,  // left for deletion at the next start
    kKept,      // left in place: no backup could be made under kRequired, or the file could be
                // neither deleted nor put on a list for the next start
    kRefused,   // left in place: the path leads through a link, or names no regular file
  };
  Result result = kGone;
  std::wstring backup;  // the backup's drive path; empty when none was made
};

// Removes the file at `path`, acting on the very file it opened (never on the path resolved
// again): its attributes made normal, its backup under `rule` (its record naming `kind`), then
// its deletion now or, when it stays locked, at the next start.
RemovalOutcome RemoveNowOrAtReboot(const std::wstring& path, BackupRule rule, ThreatKind kind = 0);

// What RemoveNowOrAtReboot would do with `path`, changing nothing: the same open, and a file
// that opens taken as deleted now (a backup or a deletion that fails is not foreseen).
// *present tells an opened file from a path that was already gone.
RemovalOutcome::Result PredictRemoval(const std::wstring& path, bool* present);

// kOk when `path` is in the boot-time deletion list afterwards (added now or already there);
// kFail when the boot service cannot be installed, the list is full or cannot be written.
Status AddToBootDeleteList(const std::wstring& path);

}  // namespace nox
