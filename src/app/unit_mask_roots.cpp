#include "app/unit_mask_roots.h"

namespace nox::app {

std::vector<std::wstring> RootsOfUnitMask(std::uint32_t unit_mask) {
  std::vector<std::wstring> roots;
  for (int bit = 2; bit <= 25; ++bit) {
    if (unit_mask & (1u << bit)) roots.push_back({static_cast<wchar_t>(L'A' + bit), L':', L'\\'});
  }
  return roots;
}

}  // namespace nox::app
