// How a removed item was found: the number every removal carries into its log record.
#pragma once

#include <cstdint>

namespace nox {

using ThreatKind = std::uint32_t;

inline constexpr ThreatKind kKindMd5 = 0;               // MD5 in the built-in list
inline constexpr ThreatKind kKindCrc = 1;               // CRC-32 in the signature set
inline constexpr ThreatKind kKindKnownPath = 2;         // path from the known-path list
inline constexpr ThreatKind kKindFolderIcon = 3;        // fake-folder icon heuristic
inline constexpr ThreatKind kKindAutorun = 4;           // autorun.inf, what it starts, "Recycled.exe"
inline constexpr ThreatKind kKindCompanion = 5;         // worm companion, recycle-bin Desktop.ini
inline constexpr ThreatKind kKindSystemRepair = 6;      // machine-named worm
inline constexpr ThreatKind kKindKeepProcesses = 7;     // removal that stops no process
inline constexpr ThreatKind kKindInduc = 8;             // the Delphi Induc virus
inline constexpr ThreatKind kKindSilent = 10;           // no counters, no log record
inline constexpr ThreatKind kKindShortcutLure = 11;     // a shell link that starts a worm
inline constexpr ThreatKind kKindShortcutPayload = 12;  // what a lure starts from the drive

// Found by its content's signature, as opposed to a name or a form that a harmless file may
// share: only such a file may be deleted when no backup of it can be made.
inline constexpr bool IsSignatureKind(ThreatKind kind) {
  return kind == kKindMd5 || kind == kKindCrc || kind == kKindInduc;
}

// Found by a name or a form that worms give their files (a folder's icon, a companion's name):
// counted as heuristic, and removed also in a read-only scan, which only counts other findings.
inline constexpr bool IsHeuristicKind(ThreatKind kind) { return kind == kKindFolderIcon || kind == kKindCompanion; }

// The kind's name in reports, for scripts that read them: stable words, one per kind.
inline constexpr const char* ThreatKindName(ThreatKind kind) {
  switch (kind) {
    case kKindMd5: return "md5";
    case kKindCrc: return "signature";
    case kKindKnownPath: return "known-path";
    case kKindFolderIcon: return "folder-icon";
    case kKindAutorun: return "autorun";
    case kKindCompanion: return "companion";
    case kKindSystemRepair: return "system-repair";
    case kKindKeepProcesses: return "named";
    case kKindInduc: return "induc";
    case kKindSilent: return "silent";
    case kKindShortcutLure: return "shortcut-lure";
    case kKindShortcutPayload: return "shortcut-payload";
    default: return "unknown";
  }
}

// Why a file of this kind goes, in a few words: the reason a dry run's plan, the report and
// the lines printed for each finding give.
inline constexpr const char* ThreatKindReason(ThreatKind kind) {
  switch (kind) {
    case kKindMd5:
    case kKindCrc: return "signature match";
    case kKindKnownPath: return "known worm path";
    case kKindFolderIcon: return "folder icon on a program";
    case kKindAutorun: return "autorun file or what it starts";
    case kKindCompanion: return "worm companion";
    case kKindSystemRepair: return "machine-named worm";
    case kKindInduc: return "Induc virus";
    case kKindShortcutLure: return "shortcut that starts a worm";
    case kKindShortcutPayload: return "started by a shortcut";
    default: return "named for removal";
  }
}

}  // namespace nox
