// What a test may assume about the drives present, and changing them where the platform lets
// a test choose its drives (Linux: the drive map of NOXWATCH_DRIVES).
#pragma once

#include <string>

namespace nox::test {

// True when the only drives are the environment's own folders (Linux), so that a scan of
// every fixed drive stays inside them; under Wine the host's drives (C:, Z:) are present too.
bool OnlyTestDrivesPresent();
// The fixed drive of the environment ("F:\"); empty where there is none of our own.
std::wstring FixedTestRoot();

// Leaves out the removable test drive for the life of the object, where possible.
class ScopedNoRemovableDrive {
 public:
  ScopedNoRemovableDrive();
  ~ScopedNoRemovableDrive();
  ScopedNoRemovableDrive(const ScopedNoRemovableDrive&) = delete;
  ScopedNoRemovableDrive& operator=(const ScopedNoRemovableDrive&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
  std::string previous_;
};

}  // namespace nox::test
