// Substitute for the boot-time deletion driver, until the boot-deletion change replaces it:
// writes no driver file.
#pragma once

#include "sys/status.h"

namespace nox {

class BootDeleteDriver {
 public:
  Status ExtractDriver() { return kOk; }
};

}  // namespace nox
