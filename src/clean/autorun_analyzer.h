// Substitute for the autorun.inf analysis of fixed drives, until the root-sweep change
// replaces it; the controller only hands it its owner.
#pragma once

namespace nox {

class ScanEngine;

class AutorunAnalyzer {
 public:
  void SetOwner(ScanEngine* owner) { owner_ = owner; }

 private:
  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
