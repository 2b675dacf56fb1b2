// Drive lists by type for the scan passes, and the drives plugged in while the program runs:
// a USB hard disk reports itself as fixed, yet is scanned like a removable drive once it has
// been seen to arrive.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sys/status.h"
#include "sys/volumes.h"

namespace nox {

struct DriveEntry {
  std::wstring root;                               // "E:\", upper-case letter
  sys::DriveType type = sys::DriveType::kUnknown;  // removable, fixed or RAM disk
};

// Ordered as the system lists the drives; filled by appending, never cleared by a query.
using DriveList = std::vector<DriveEntry>;

// ListByType's result when no drive of the asked type exists (ERROR_INVALID_DRIVE).
inline constexpr Status kNoDriveOfType = 15;

class DriveEnumerator {
 public:
  DriveEnumerator() = default;
  DriveEnumerator(const DriveEnumerator&) = delete;
  DriveEnumerator& operator=(const DriveEnumerator&) = delete;

  // Appends every listed drive to `out`; always kOk.
  Status ListAll(DriveList& out);
  // Appends the listed drives of recorded type `type` to `out`; kOk when `out` then holds any
  // entry (including those it held before), else kNoDriveOfType.
  Status ListByType(sys::DriveType type, DriveList& out);

  // The window's device-change notices. A root ("E:\") that is now a fixed or removable drive
  // joins the arrived-drive list (duplicates kept); kFail only for a null root.
  Status AddArrivedDrive(const wchar_t* root);
  // Drops every arrived root that is no longer a fixed or removable drive; always kOk.
  Status PruneArrivedDrives();

 private:
  DriveList Refresh();

  // Written on the UI thread, read by the scan worker.
  std::mutex arrived_mutex_;
  std::vector<std::wstring> arrived_;
};

}  // namespace nox
