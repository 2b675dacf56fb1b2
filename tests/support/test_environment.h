// What the test executable sets up before any test runs, per platform: on Linux a drive map
// (a removable E: and a fixed F: over fresh temporary folders) and a fresh registry store;
// under wine64, the runner script has already mapped E: as a removable drive.
#pragma once

#include <string>

namespace nox::test {

void PrepareTestEnvironment();

// Root of the removable drive that the environment provides ("E:\").
std::wstring RemovableTestRoot();

}  // namespace nox::test
