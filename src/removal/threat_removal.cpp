// The removal of one threat. Every caller goes through Remove, so that a dry run or a restore
// record has one place to hook into.
#include "removal/threat_removal.h"

#include "detect/pe_image.h"
#include "detect/vendor_path.h"
#include "log/logger.h"
#include "removal/process_termination.h"
#include "sys/files.h"

namespace nox {
namespace {

// The threat kind stands where the deletion takes its backup flag. A file found by its name or
// form may be a user's own: without a backup to bring it back it stays. A signature match is
// certain and goes with or without one. A path named for removal comes from the program's own
// lists and repairs and goes as named: only a CRC match (kind 1, the flag's "back up") is
// backed up there, and nothing stays for want of a backup.
BackupRule BackupRuleFor(ThreatKind kind, Occasion occasion) {
  if (occasion == Occasion::kNamed) return kind == kKindCrc ? BackupRule::kWanted : BackupRule::kNone;
  return IsSignatureKind(kind) ? BackupRule::kWanted : BackupRule::kRequired;
}

std::wstring LureOf(const Threat& threat) { return threat.lure != nullptr ? *threat.lure : std::wstring(); }

}  // namespace

Status ThreatRemoval::Remove(const Threat& threat) {
  // Whatever comes of it, what was read of the drive before a removal is not relied on after it.
  plan_.CountChange();
  const std::wstring& path = threat.path;
  const bool named = threat.occasion == Occasion::kNamed;
  const bool heuristic = IsHeuristicKind(threat.kind);
  if (named) {
    const std::uint32_t attributes = sys::GetAttributes(path);
    if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrDirectory) != 0) return kFail;
    // A dry run's earlier removal or immunisation of the same path would have left no file here.
    if (plan_.ChangedBefore(path)) return kFail;
    if (threat.kind != kKindKeepProcesses && IsPeImage(path)) EndThreatProcess(plan_, path, threat.kind);
    if (threat.kind == kKindSilent) {
      static_cast<void>(plan_.dry_run() ? PlanRemoval(path, threat.kind, BackupRule::kNone)
                                        : RemoveNowOrAtReboot(path, BackupRule::kNone));
      return kFail;
    }
  } else {
    ++tally_.found;
    if (heuristic) ++tally_.heuristic;
    if (threat.program && !heuristic) EndThreatProcess(plan_, path, threat.kind);
    if (read_only_ && !heuristic) return kFail;
  }

  const Fingerprints prints = threat.fingerprints != nullptr ? *threat.fingerprints : FingerprintsOfFile(path);
  // A CRC-32 that could not be computed stays 0 and is remembered like any other.
  if (named && threat.kind == kKindAutorun) learned_.AddCrc(prints.crc32);

  const BackupRule rule = BackupRuleFor(threat.kind, threat.occasion);
  const RemovalOutcome outcome =
      plan_.dry_run() ? PlanRemoval(path, threat.kind, rule) : RemoveNowOrAtReboot(path, rule, threat.kind);
  // Nothing was there to remove by the time it came to it (the same file reached by another
  // name, or taken by someone else): no removal is claimed, and the path is free as asked.
  if (outcome.result == RemovalOutcome::kAbsent) return kOk;
  const auto report = [&](RemovalStatus status, const std::wstring& backup) {
    if (!plan_.dry_run()) report_.Add({path, threat.kind, status, prints.md5, prints.crc32, backup, LureOf(threat)});
  };
  if (outcome.result == RemovalOutcome::kWriteProtected) {
    // Found, and out of any change's reach: listed as such, and logged as no removal.
    if (named) {
      ++tally_.scanned;
      ++tally_.found;
    }
    report(RemovalStatus::kWriteProtected, {});
    return kFail;
  }
  if (outcome.result == RemovalOutcome::kTooLarge) {
    // Found, and left for the user to judge: reported, neither backed up nor logged.
    report(RemovalStatus::kTooLarge, {});
    return kFail;
  }
  if (outcome.result == RemovalOutcome::kKept || outcome.result == RemovalOutcome::kRefused) {
    // A path through a link, or to no regular file, is left alone; a named one is not listed.
    if (!named) report(outcome.result == RemovalOutcome::kKept ? RemovalStatus::kKept : RemovalStatus::kFailed, {});
    return kFail;
  }
  const bool deleted = outcome.result == RemovalOutcome::kGone;
  if (named) {
    ++tally_.scanned;
    ++tally_.found;
  }
  ++(deleted ? tally_.deleted : tally_.deferred);
  // A dry run's counters are a real run's; its plan is its only record.
  if (plan_.dry_run()) return deleted ? kOk : kFail;
  // The log is the user's record of their own files: signature matches inside the maker's
  // folders stay out of it.
  if (named || heuristic || !IsVendorPath(path)) {
    // A log that cannot be written does not undo the removal; the report still records it.
    static_cast<void>(log_.LogRemoval(prints.md5.c_str(), prints.crc32, path.c_str(),
                                      deleted ? kRemovalDeleted : kRemovalDeferred, threat.kind));
  }
  report(deleted ? RemovalStatus::kDeleted : RemovalStatus::kDeferred, outcome.backup);
  return deleted ? kOk : kFail;
}

RemovalOutcome ThreatRemoval::PlanRemoval(const std::wstring& path, ThreatKind kind, BackupRule rule) {
  RemovalOutcome outcome;
  outcome.result = PredictRemoval(path, rule);
  if (outcome.result == RemovalOutcome::kDeferred) {
    plan_.Intercept(PlannedActionType::kSchedule, path, kind, ThreatKindReason(kind));
  } else if (outcome.result == RemovalOutcome::kGone) {
    plan_.Intercept(PlannedActionType::kDelete, path, kind, ThreatKindReason(kind));
  }
  return outcome;
}

}  // namespace nox
