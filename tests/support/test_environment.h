// What the test executable sets up before any test runs, per platform: on Linux a drive map
// (a removable E: and a fixed F: over fresh temporary folders) and a fresh registry store;
// under wine64, the runner script has already mapped E: as a removable drive.
#pragma once

#include <string>

namespace nox::test {

void PrepareTestEnvironment();

// Root of the removable drive that the environment provides ("E:\").
std::wstring RemovableTestRoot();

// True under Wine, whose file system differs from Windows in a few documented places: it
// drops the read-only flag of folders, lets root write to read-only files, and ignores
// renames that only change case. Tests skip exactly those checks there.
bool RunningUnderWine();

}  // namespace nox::test
