// Times in reports for scripts: ISO 8601 in UTC ("2027-01-04T08:45:00Z"), from the Windows
// file times the program keeps.
#pragma once

#include <cstdint>
#include <string>

namespace nox::app {

// `file_time`: 100-nanosecond units since 1601-01-01 UTC; seconds are cut, not rounded.
std::string IsoTimeOfFileTime(std::uint64_t file_time);

}  // namespace nox::app
