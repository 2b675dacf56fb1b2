// The controller's process-wide flags: written by the worker (and by the window on a device
// removal), read by the window after a request. The collaborators see the ones they need
// through their scan context only.
#pragma once

#include <atomic>

#include "removal/delphi_repair_status.h"

namespace nox {

// The user chose to scan write-protected removable drives without removing anything:
// detections are counted, nothing is deleted.
inline std::atomic<bool> g_read_only_scan{false};
// The write protection of removable drives was just switched off; it takes effect only after
// the drive is plugged in again, so USB requests wait for a device removal.
inline std::atomic<bool> g_replug_required{false};

// What the Delphi repair and the file check learnt of the Induc virus (see DelphiRepairStatus).
inline std::atomic<DelphiRepairStatus> g_delphi_repair_status{DelphiRepairStatus::kNothingFound};

}  // namespace nox
