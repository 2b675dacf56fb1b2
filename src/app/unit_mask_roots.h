// The drive roots that a volume-arrival notice names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nox::app {

// "C:\" to "Z:\" for the bits set in `unit_mask` (bit 0 = A:); A: and B: are left out.
std::vector<std::wstring> RootsOfUnitMask(std::uint32_t unit_mask);

}  // namespace nox::app
