// Process-wide flags beside the scan controller: written by the worker (and by the window on a
// device removal), read by the collaborators during a request and by the window after it.
#pragma once

#include <atomic>

namespace nox {

// The user chose to scan write-protected removable drives without removing anything:
// detections are counted, nothing is deleted.
inline std::atomic<bool> g_read_only_scan{false};
// The write protection of removable drives was just switched off; it takes effect only after
// the drive is plugged in again, so USB requests wait for a device removal.
inline std::atomic<bool> g_replug_required{false};

// What the Delphi repair found in the last installation it tested: kClean also when the unit
// in use is infected but no backup exists and it could not be compiled again; kNothingFound
// (the start value) also when it is infected and not repaired although a backup exists. The
// file check sets kInducRemoved when it finds an infected program.
enum class DelphiRepairStatus : int { kNothingFound = 0, kClean = 1, kInducRemoved = 2 };
inline std::atomic<DelphiRepairStatus> g_delphi_repair_status{DelphiRepairStatus::kNothingFound};

}  // namespace nox
