// Substitute for the process scan, until the process change replaces it: checks no process.
#pragma once

#include "sys/status.h"

namespace nox {

class ScanEngine;

class ProcessScanner {
 public:
  void SetOwner(ScanEngine* owner) { owner_ = owner; }
  Status ScanProcesses() { return kOk; }

 private:
  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
