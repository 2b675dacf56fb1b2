// The kernels the boot driver agrees to run on: every system the program supports, Windows XP
// (5.1) and every later version. Anything older fails the load.
#pragma once

#include <cstdint>

namespace nox::driver {

constexpr bool IsSupportedKernel(std::uint32_t major, std::uint32_t minor) {
  return major > 5 || (major == 5 && minor >= 1);
}

}  // namespace nox::driver
