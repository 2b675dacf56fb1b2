// Under Wine the drives are the prefix's: the host's own C: and Z: are always there, and the
// removable E: cannot be taken away while the tests run.
#include "support/test_drives.h"

namespace nox::test {

bool OnlyTestDrivesPresent() { return false; }

std::wstring FixedTestRoot() { return {}; }

ScopedNoRemovableDrive::ScopedNoRemovableDrive() = default;
ScopedNoRemovableDrive::~ScopedNoRemovableDrive() = default;

}  // namespace nox::test
