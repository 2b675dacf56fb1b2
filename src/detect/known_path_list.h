// Substitute for the list of known-bad paths, until the signature change replaces it: loads
// an empty list and deletes nothing.
#pragma once

#include "sys/status.h"

namespace nox {

class ScanEngine;

class KnownPathList {
 public:
  Status Load(ScanEngine* owner) {
    owner_ = owner;
    return kOk;
  }
  Status DeleteKnownPaths() { return kOk; }

 private:
  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
