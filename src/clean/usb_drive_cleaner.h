// Substitute for the root sweep and the deep drive walk, until the disinfection change
// replaces it: sweeps nothing, and hands every file of each drive to the file check.
#pragma once

#include <string>

#include "fs/drive_enumerator.h"
#include "sys/status.h"

namespace nox {

class ScanEngine;

class UsbDriveCleaner {
 public:
  void SetOwner(ScanEngine* owner) { owner_ = owner; }

  Status SweepRoots(const DriveList&) { return kOk; }
  // kFail for an empty list; else the result of the last drive walked. A walk ended by a stop
  // request skips the remaining drives.
  Status ScanDrives(const DriveList& drives);

 private:
  Status WalkFolder(const std::wstring& folder);

  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
