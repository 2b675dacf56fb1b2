// The file scanner and its signature set. Still a substitute for the most part, until the
// signature change replaces it: loads no signatures. Its CRC-32 set is real: removals of
// autorun files add to it, so that copies of the same file are known-bad from then on.
#pragma once

#include <cstdint>
#include <vector>

#include "sys/status.h"

namespace nox {

class ScanEngine;

class FileScanner {
 public:
  Status Load(ScanEngine* owner) {
    owner_ = owner;
    return kOk;
  }

  // The CRC-32 set, kept sorted ascending for binary search. Touched on the worker thread only.
  bool ContainsCrc(std::uint32_t crc) const;
  // Adds `crc` unless the set holds it already.
  void AddCrc(std::uint32_t crc);
  const std::vector<std::uint32_t>& crc_set() const { return crc_set_; }

 private:
  ScanEngine* owner_ = nullptr;
  std::vector<std::uint32_t> crc_set_;
};

}  // namespace nox
