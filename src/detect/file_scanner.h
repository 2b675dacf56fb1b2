// Substitute for the file scanner and its signature set, until the signature change replaces
// it: loads no signatures.
#pragma once

#include "sys/status.h"

namespace nox {

class ScanEngine;

class FileScanner {
 public:
  Status Load(ScanEngine* owner) {
    owner_ = owner;
    return kOk;
  }

 private:
  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
