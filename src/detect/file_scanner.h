// The file scanner and its CRC-32 signature set: loaded from resource TEXTTYPE 213 and grown
// by removals of autorun files, so that copies of the same file are known-bad from then on.
#pragma once

#include <cstdint>
#include <vector>

#include "sys/status.h"

namespace nox {

class ScanEngine;

class FileScanner {
 public:
  // Loads the CRC set from resource 213. kFail when the resource is missing or empty (the set
  // then starts empty) or one of its groups reads as 0 (the values before it are kept).
  Status Load(ScanEngine* owner);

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
