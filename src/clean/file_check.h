// CheckFile: the one test every walker ends in. The whole file is read once into memory (also
// when it is held open without sharing), judged by the detector and, when it is a threat,
// handed to the removal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "detect/file_detector.h"
#include "removal/scan_context.h"

namespace nox {

// The size window of the check: smaller files hold no worm worth the read, larger ones would
// make every walk slow; neither is counted as scanned.
inline constexpr std::uint64_t kSmallestCheckedFile = 0x401;
inline constexpr std::uint64_t kLargestCheckedFile = 0x2FFFFF;

class FileCheck {
 public:
  FileCheck(ScanContext& context, const FileDetector& detector) : context_(context), detector_(detector) {}
  FileCheck(const FileCheck&) = delete;
  FileCheck& operator=(const FileCheck&) = delete;

  // Decides whether the file at `path` is a threat and removes it if so. Files of fewer than
  // 1,025 or more than 3,145,727 bytes are neither examined nor counted.
  void CheckFile(const std::wstring& path);

 private:
  ScanContext& context_;
  const FileDetector& detector_;
  // The buffer for a whole file, made once at the largest checked size and reused, so that a
  // walk neither allocates nor clears memory per file.
  std::unique_ptr<std::uint8_t[]> content_buffer_;
};

}  // namespace nox
