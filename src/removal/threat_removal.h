// The one operation that removes a threat, whoever found it: fingerprints, the end of a process
// that runs it, the backup, the deletion now or at the next start, the log line, the counters
// and the report record, in that order. A read-only scan's "count only" is decided here, and a
// dry run's plan takes the process end and the deletion instead of the platform.
#pragma once

#include <atomic>
#include <string>

#include "detect/file_detector.h"
#include "detect/fingerprints.h"
#include "detect/threat_kind.h"
#include "log/logger.h"
#include "removal/action_plan.h"
#include "removal/boot_delete.h"
#include "removal/removal_report.h"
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
  // `learned` takes the CRC-32 of every removed autorun file; `read_only` is the engine's;
  // `log` takes the line of every removal (none while it is not open).
  ThreatRemoval(ScanTally& tally, RemovalReport& report, const std::atomic<bool>& read_only, FileDetector& learned,
                ActionPlan& plan, ZLogger& log)
      : tally_(tally), report_(report), read_only_(read_only), learned_(learned), plan_(plan), log_(log) {}

  // kOk only when the file is gone now; kFail for a missing path, a folder, a file left in
  // place, a deferred deletion and every kKindSilent removal.
  Status Remove(const Threat& threat);
  // Removes a folder with everything below it (kNamed): files through Remove, folders deepest
  // first, through the platform layer only, since a command line built from names found on a
  // drive would let those names change what it does. kOk when the folder was listed, else
  // kFail; the single removals' outcomes do not change it.
  Status RemoveTree(const std::wstring& path, ThreatKind kind);

 private:
  // A dry run's removal: what RemoveNowOrAtReboot would do, recorded in the plan.
  RemovalOutcome PlanRemoval(const std::wstring& path, ThreatKind kind, BackupRule rule);

  ScanTally& tally_;
  RemovalReport& report_;
  const std::atomic<bool>& read_only_;
  FileDetector& learned_;
  ActionPlan& plan_;
  ZLogger& log_;
};

}  // namespace nox
