// Deleting a file now or, when it stays locked, at the next start of the system: the system's
// pending-deletion list and the boot-time deletion list that the boot driver reads.
#pragma once

#include <cstdint>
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

// Larger than any worm's file by far. A file that only its name or form gave away (kRequired)
// and that is larger is a user's own more likely than a worm, and its backup could fill the
// disk: it is reported and stays.
inline constexpr std::uint64_t kLargestFormFoundFile = 64ull * 1024 * 1024;

struct RemovalOutcome {
  enum Result {
    kGone,      // deleted now: the name is gone from the folder that held the file
    kAbsent,    // no file at the path when it came to be removed: nothing was done
    kDeferred,  // left for deletion at the next start
    kKept,      // left in place: no backup could be made under kRequired, or the file could be
                // neither deleted nor put on a list for the next start
    kRefused,   // left in place: the path leads through a link, or names no regular file
    kWriteProtected,  // left in place: its medium is write-protected, which no restart changes
    kTooLarge,  // left in place: found by name or form (kRequired), and over kLargestFormFoundFile
  };
  Result result = kGone;
  std::wstring backup;  // the backup's drive path; empty when none was made
};

// Removes the file at `path`, acting on the very file it opened (never on the path resolved
// again): left as it is when `rule` requires a backup that no folder could take
// (BackupCouldTake), else its attributes made normal, its backup under `rule` (its record
// naming `kind`), then its deletion now or, when it stays locked, at the next start. A file on a
// write-protected medium keeps no backup and is listed for no start; a file too large for its
// rule is not touched at all.
RemovalOutcome RemoveNowOrAtReboot(const std::wstring& path, BackupRule rule, ThreatKind kind = 0);

// What RemoveNowOrAtReboot would do with `path`, changing nothing: the same open and the same
// foresight of the backup, a file on a medium that takes no change left as write-protected, and
// any other file that opens taken as deleted now (a copy or a deletion that fails is not
// foreseen).
RemovalOutcome::Result PredictRemoval(const std::wstring& path, BackupRule rule);

// kOk when `path` is in the boot-time deletion list afterwards (added now or already there,
// in any case); kFail when the boot service cannot be installed, the list is full or cannot be
// written.
Status AddToBootDeleteList(const std::wstring& path);

}  // namespace nox
