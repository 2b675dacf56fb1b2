#include "app/page_notices.h"

#include <initializer_list>

namespace nox::app {
namespace {

std::wstring JoinCounters(std::initializer_list<std::int32_t> values) {
  std::wstring text;
  for (std::int32_t v : values) {
    if (!text.empty()) text += L'|';
    text += std::to_wstring(v);
  }
  return text;
}

}  // namespace

std::wstring FormatScanInfo(const ScanCounters& c) {
  return JoinCounters({c[kCounterScanned], c[kCounterFound], c[kCounterDeleted], c[kCounterRepaired]});
}

std::wstring FormatScanResult(const ScanCounters& c) {
  return JoinCounters({c[kCounterScanned], c[kCounterFound] - c[kCounterHeuristic], c[kCounterHeuristic],
                       c[kCounterDeleted], c[kCounterRepaired], c[kCounterImmunised]});
}

std::vector<std::wstring> RootsOfUnitMask(std::uint32_t unit_mask) {
  std::vector<std::wstring> roots;
  for (int bit = 2; bit <= 25; ++bit) {
    if (unit_mask & (1u << bit)) roots.push_back({static_cast<wchar_t>(L'A' + bit), L':', L'\\'});
  }
  return roots;
}

}  // namespace nox::app
