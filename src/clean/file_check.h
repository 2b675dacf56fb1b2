// CheckFile: the one test every walker ends in. The whole file is read once into memory (also
// when it is held open without sharing), judged by the detector and, when it is a threat,
// handed to the removal. The reading and what the content gives (ReadContent) may run ahead
// on another thread; the decision (Decide) stays on the walking thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "detect/file_detector.h"
#include "detect/fingerprints.h"
#include "removal/scan_context.h"

namespace nox {

// The size window of the check: smaller files hold no worm worth the read, larger ones would
// make every walk slow; neither is counted as scanned.
inline constexpr std::uint64_t kSmallestCheckedFile = 0x401;
inline constexpr std::uint64_t kLargestCheckedFile = 0x2FFFFF;

// What reading one file gives the check, before anything is decided.
struct ContentReading {
  // Read whole, and within the size window: such a file is counted as scanned.
  bool examined = false;
  std::int64_t bytes = 0;  // the file's size, when examined
  Fingerprints prints;
  bool executable = false;
  ContentFindings findings;
};

// The buffer for a whole file, made at the largest checked size on first use and reused, so
// that a walk neither allocates nor clears memory per file. One per reading thread.
using ContentBuffer = std::unique_ptr<std::uint8_t[]>;

class FileCheck {
 public:
  FileCheck(ScanContext& context, const FileDetector& detector) : context_(context), detector_(detector) {}
  FileCheck(const FileCheck&) = delete;
  FileCheck& operator=(const FileCheck&) = delete;

  // Decides whether the file at `path` is a threat and removes it if so. Files of fewer than
  // 1,025 or more than 3,145,727 bytes are neither examined nor counted.
  void CheckFile(const std::wstring& path) { Decide(path, ReadContent(path, content_buffer_)); }

  // Reads the file at `path` into `buffer` and takes its fingerprints and content checks.
  // Changes nothing and touches no counter: any thread may call it, each with its own buffer.
  ContentReading ReadContent(const std::wstring& path, ContentBuffer& buffer) const;
  // The decision on a file read by ReadContent: counted, judged and, when it is a threat,
  // removed. On the walking thread only, in the walk's order.
  void Decide(const std::wstring& path, const ContentReading& reading);

 private:
  ScanContext& context_;
  const FileDetector& detector_;
  ContentBuffer content_buffer_;
};

}  // namespace nox
