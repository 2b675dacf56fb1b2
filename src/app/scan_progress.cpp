#include "app/scan_progress.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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
  // The line's parts, each with its rank: the lowest goes first when the line is too long.
  struct Part {
    std::string text;
    int rank;
  };
  std::vector<Part> parts;
  parts.push_back({RequestName(s.mode), 3});
  if (s.drive != 0) {
    parts.push_back({std::string(" ") + static_cast<char>(s.drive) + ":", 6});
    if (!s.drive_name.empty()) parts.push_back({" " + s.drive_name, 0});
  }
  parts.push_back({"  " + std::to_string(s.files) + " files checked", 7});
  parts.push_back({", " + FormatByteCount(s.bytes), 2});
  parts.push_back({"  found " + std::to_string(s.found) + ", deleted " + std::to_string(s.deleted), 5});
  if (s.elapsed_ms > 0) parts.push_back({"  " + FormatByteCount(s.bytes * 1000 / s.elapsed_ms) + "/s", 1});
  if (s.finished) {
    parts.push_back({"  done in " + Minutes(s.elapsed_ms / 1000), 8});
  } else if (s.files_to_check >= 0) {
    // The count is of the files in the check's size window, taken beside the walk; the files
    // a walk checks besides (known names, running programs) may outrun it.
    const std::int64_t total = std::max(s.files_to_check, s.files);
    const std::int64_t percent = total == 0 ? 99 : std::min<std::int64_t>(s.files * 100 / total, 99);
    std::string tail = "  " + std::to_string(percent) + "%";
    if (s.files > 0) {
      const std::int64_t left_ms = static_cast<std::int64_t>(s.elapsed_ms) * (total - s.files) / s.files;
      tail += ", " + Minutes(left_ms / 1000) + " left";
    }
    parts.push_back({tail, 8});
  }
  // A terminal that tells no width (0 or 1 column) gets the whole line.
  const std::size_t width = columns > 1 ? columns - 1 : std::string::npos;
  const auto joined = [&parts] {
    std::string line;
    for (const Part& p : parts) line += p.text;
    // A line that lost its first parts starts with the separator of the next.
    return line.substr(std::min(line.find_first_not_of(' '), line.size()));
  };
  // The files checked and the tail (ranks 7 and 8) stay; a line still too long is cut.
  for (int rank = 0; rank < 7 && joined().size() > width; ++rank) {
    std::erase_if(parts, [rank](const Part& p) { return p.rank == rank; });
  }
  std::string line = joined();
  if (line.size() > width) line.resize(width);
  return line;
}

}  // namespace nox::app
