#include "app/iso_time.h"

#include <chrono>
#include <cstdio>

namespace nox::app {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;

}  // namespace

std::string IsoTimeOfFileTime(std::uint64_t file_time) {
  const std::int64_t unix_seconds = static_cast<std::int64_t>(file_time / kFileTimeUnitsPerSecond) - kUnixEpochInFileTimeSeconds;
  const std::chrono::sys_seconds at{std::chrono::seconds(unix_seconds)};
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace nox::app
