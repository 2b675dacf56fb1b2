// The removal of one threat. Every caller goes through Remove, and Remove changes nothing
// itself: the change seam makes or plans each change and keeps each record.
#include "removal/threat_removal.h"

#include "detect/vendor_path.h"
#include "fs/file_fingerprints.h"
#include "fs/file_verdicts.h"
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
  changes_.CountChange();
  const std::wstring& path = threat.path;
  const bool named = threat.occasion == Occasion::kNamed;
  const bool heuristic = IsHeuristicKind(threat.kind);
  if (named) {
    const std::uint32_t attributes = sys::GetAttributes(path);
    if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrDirectory) != 0) return kFail;
    // An earlier removal or immunisation of the same path leaves no file here, though a dry
    // run's drive still shows it.
    if (changes_.ChangedBefore(path)) return kFail;
    if (threat.kind != kKindKeepProcesses && IsPeImage(path)) static_cast<void>(changes_.EndProcesses(path, threat.kind));
    if (threat.kind == kKindSilent) {
      static_cast<void>(changes_.RemoveFile(path, BackupRule::kNone, threat.kind));
      return kFail;
    }
  } else {
    ++tally_.found;
    if (heuristic) ++tally_.heuristic;
    if (threat.program && !heuristic) static_cast<void>(changes_.EndProcesses(path, threat.kind));
    if (read_only_ && !heuristic) return kFail;
  }

  const Fingerprints prints = threat.fingerprints != nullptr ? *threat.fingerprints : FingerprintsOfFile(path);
  // A CRC-32 that could not be computed stays 0 and is remembered like any other.
  if (named && threat.kind == kKindAutorun) learned_.AddCrc(prints.crc32);

  const RemovalOutcome outcome = changes_.RemoveFile(path, BackupRuleFor(threat.kind, threat.occasion), threat.kind);
  // Nothing was there to remove by the time it came to it (the same file reached by another
  // name, or taken by someone else): no removal is claimed, and the path is free as asked.
  if (outcome.result == RemovalOutcome::kAbsent) return kOk;
  // The log is the user's record of their own files: signature matches inside the maker's
  // folders stay out of it.
  const bool logged = named || heuristic || !IsVendorPath(path);
  const auto record = [&](RemovalStatus status, const std::wstring& backup) {
    changes_.RecordRemoval({path, threat.kind, status, prints.md5, prints.crc32, backup, LureOf(threat)}, logged);
  };
  if (outcome.result == RemovalOutcome::kWriteProtected) {
    // Found, and out of any change's reach: listed as such, and logged as no removal.
    if (named) {
      ++tally_.scanned;
      ++tally_.found;
    }
    record(RemovalStatus::kWriteProtected, {});
    return kFail;
  }
  if (outcome.result == RemovalOutcome::kTooLarge) {
    // Found, and left for the user to judge: reported, neither backed up nor logged.
    record(RemovalStatus::kTooLarge, {});
    return kFail;
  }
  if (outcome.result == RemovalOutcome::kKept || outcome.result == RemovalOutcome::kRefused) {
    // A path through a link, or to no regular file, is left alone; a named one is not listed.
    if (!named) record(outcome.result == RemovalOutcome::kKept ? RemovalStatus::kKept : RemovalStatus::kFailed, {});
    return kFail;
  }
  const bool deleted = outcome.result == RemovalOutcome::kGone;
  if (named) {
    ++tally_.scanned;
    ++tally_.found;
  }
  ++(deleted ? tally_.deleted : tally_.deferred);
  record(deleted ? RemovalStatus::kDeleted : RemovalStatus::kDeferred, outcome.backup);
  return deleted ? kOk : kFail;
}

}  // namespace nox
