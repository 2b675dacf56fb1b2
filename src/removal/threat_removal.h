// The one operation that removes a threat, whoever found it: fingerprints, the end of a process
// that runs it, the backup, the deletion now or at the next start, the log line, the counters
// and the report record, in that order. A read-only scan's "count only" is decided here; every
// change and record goes through the change seam, which a dry run's plan stands behind.
#pragma once

#include <atomic>
#include <string>

#include "detect/file_detector.h"
#include "detect/fingerprints.h"
#include "detect/threat_kind.h"
#include "removal/boot_delete.h"
#include "removal/drive_changes.h"
#include "removal/scan_tally.h"
#include "sys/status.h"

namespace nox {

// How a removal came about; it decides what is counted, kept and ended around the deletion.
enum class Occasion {
  // A path named for removal (autorun targets, known paths, repairs, trees): only a file that
  // is there is acted on, a program on it is ended (unless kKindKeepProcesses), and it counts
  // as scanned and found once it is deleted or deferred. kKindSilent leaves no trace at all.
  kNamed,
  // A file a check found (the file check, "Recycled.exe", companions, folder icons): found at
  // once, heuristic kinds also as heuristic; a read-only scan stops there for all but heuristic
  // kinds. Logged unless a signature match lies in the maker's own folders.
  kFound,
};

struct Threat {
  const std::wstring& path;
  ThreatKind kind;
  Occasion occasion;
  // The content's fingerprints when the caller read it already; else the file's are taken.
  const Fingerprints* fingerprints = nullptr;
  // A found file whose content is a program: a running worm would keep its file locked and
  // write it back, so its process is ended (also in a read-only scan; never for a heuristic).
  bool program = false;
  // The shortcut that named this payload, for the report.
  const std::wstring* lure = nullptr;
};

class ThreatRemoval {
 public:
  // `learned` takes the CRC-32 of every removed autorun file; `read_only` is the controller's.
  ThreatRemoval(ScanTally& tally, const std::atomic<bool>& read_only, FileDetector& learned,
                DriveChanges& changes)
      : tally_(tally), read_only_(read_only), learned_(learned), changes_(changes) {}

  // kOk only when the file is gone now; kFail for a missing path, a folder, a file left in
  // place, a deferred deletion and every kKindSilent removal.
  Status Remove(const Threat& threat);
  // Removes a folder with everything below it (kNamed): files through Remove, folders deepest
  // first. kOk when the folder was listed, else kFail; the single removals' outcomes do not
  // change it.
  Status RemoveTree(const std::wstring& path, ThreatKind kind);

 private:
  ScanTally& tally_;
  const std::atomic<bool>& read_only_;
  FileDetector& learned_;
  DriveChanges& changes_;
};

}  // namespace nox
