// What the platform would refuse of a change, asked before any change is made: a dry run
// foresees by these what a real run's calls would meet.
#pragma once

#include <string>

namespace nox::sys {

// Whether `path`, or where it is missing the nearest folder above it that is there, lies on a
// medium that takes no change (mounted read-only, a write-protected stick). False when that
// cannot be told.
bool IsOnReadOnlyMedium(const std::wstring& path);

// Whether `path` names a regular file with other names besides this one (hard links), whose
// attributes SetAttributes refuses to change. A link is not followed.
bool HasOtherNames(const std::wstring& path);

}  // namespace nox::sys
