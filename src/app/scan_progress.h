// The text of the progress line a request shows on a terminal: the request, the drive being
// walked, the files and bytes checked, the threats found and deleted, the throughput and, once
// the files to check are counted, how far the request is and the time left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nox::app {

inline constexpr std::int64_t kFilesNotCounted = -1;

struct ProgressSample {
  std::int32_t mode = 0;        // the request's ScanMode
  wchar_t drive = 0;            // the drive letter walked; 0 before the first
  std::string drive_name;       // the drive's folder as the user knows it (UTF-8), or empty
  std::int64_t files = 0;       // files checked
  std::int64_t bytes = 0;       // bytes the file check read
  std::int32_t found = 0;
  std::int32_t deleted = 0;
  std::uint32_t elapsed_ms = 0;
  std::int64_t files_to_check = kFilesNotCounted;
  bool finished = false;
};

// "1.5 MiB" style, 1024-based, one decimal from KiB up.
std::string FormatByteCount(std::int64_t bytes);
// One line of at most `columns` - 1 characters, so that a terminal never wraps it. What does
// not fit goes in this order: the drive's name, the throughput, the bytes, the request's name,
// the threats, the drive's letter; the files checked, the percentage and the time left stay to the last.
std::string FormatProgress(const ProgressSample& sample, std::size_t columns);

}  // namespace nox::app
