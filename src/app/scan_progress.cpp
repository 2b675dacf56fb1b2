#include "app/scan_progress.h"

#include <algorithm>
#include <cstdio>

namespace nox::app {
namespace {

const char* RequestName(std::int32_t mode) {
  switch (mode) {
    case 0:
    case 2: return "quick scan";
    case 1:
    case 3: return "full scan";
    case 4: return "USB scan";
    case 5: return "drive scan";
  }
  return "scan";
}

std::string Minutes(std::int64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

std::string FormatByteCount(std::int64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(std::max<std::int64_t>(bytes, 0)) + " B";
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string FormatProgress(const ProgressSample& s, std::size_t columns) {
  std::string line = RequestName(s.mode);
  if (s.drive != 0) {
    line += ' ';
    line += static_cast<char>(s.drive);
    line += ':';
  }
  line += "  " + std::to_string(s.files) + " files, " + FormatByteCount(s.bytes);
  line += "  found " + std::to_string(s.found) + ", deleted " + std::to_string(s.deleted);
  if (s.elapsed_ms > 0) {
    line += "  " + FormatByteCount(s.bytes * 1000 / s.elapsed_ms) + "/s";
  }
  if (s.finished) {
    line += "  done in " + Minutes(s.elapsed_ms / 1000);
  } else if (s.files_to_check >= 0) {
    // The count is of the files in the check's size window, taken beside the walk; the files
    // a walk checks besides (known names, running programs) may outrun it.
    const std::int64_t total = std::max(s.files_to_check, s.files);
    const std::int64_t percent = total == 0 ? 99 : std::min<std::int64_t>(s.files * 100 / total, 99);
    line += "  " + std::to_string(percent) + "%";
    if (s.files > 0) {
      const std::int64_t left_ms = static_cast<std::int64_t>(s.elapsed_ms) * (total - s.files) / s.files;
      line += ", " + Minutes(left_ms / 1000) + " left";
    }
  }
  if (columns > 1 && line.size() > columns - 1) line.resize(columns - 1);
  return line;
}

}  // namespace nox::app
