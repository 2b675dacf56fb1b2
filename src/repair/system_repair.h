// Substitute for the system repair pass, until the repair change replaces it: finds nothing
// to repair.
#pragma once

#include "sys/status.h"

namespace nox {

class ScanEngine;

class SystemRepair {
 public:
  void SetOwner(ScanEngine* owner) { owner_ = owner; }
  Status RepairSystem() { return kOk; }

 private:
  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
