#include "ui/page_notifications.h"

#include <initializer_list>

namespace nox::ui {
namespace {

constexpr wchar_t kParam[] = L"0";

std::wstring JoinCounters(std::initializer_list<std::int32_t> values) {
  std::wstring text;
  for (std::int32_t v : values) {
    if (!text.empty()) text += L'|';
    text += std::to_wstring(v);
  }
  return text;
}

const wchar_t* Flag(bool on) { return on ? L"1" : L"0"; }

void Push(PageHost& page, const wchar_t* sub, const std::wstring& function) { page.NotifyPage(sub, function, kParam); }

}  // namespace

std::wstring FormatScanInfo(const ScanCounters& c) {
  return JoinCounters({c[kCounterScanned], c[kCounterFound], c[kCounterDeleted], c[kCounterRepaired]});
}

std::wstring FormatScanResult(const ScanCounters& c) {
  return JoinCounters({c[kCounterScanned], c[kCounterFound] - c[kCounterHeuristic], c[kCounterHeuristic],
                       c[kCounterDeleted], c[kCounterRepaired], c[kCounterImmunised]});
}

void NotifyPageStates(PageHost& page, const PageStates& states) {
  Push(page, L"IsOnlyRead", Flag(states.usb_read_only));
  Push(page, L"Lnk_Set", Flag(states.shortcuts_installed));
  Push(page, L"LiOther_Btn", Flag(states.log_has_content));
}

void NotifyVersionAtPageReady(PageHost& page, const std::wstring& build) {
  page.NotifyPage(L"Udisk_Version", build, L"");
}

void NotifyTimerTick(PageHost& page, const TimerTick& tick) {
  if (tick.running) Push(page, L"Scan_Info", FormatScanInfo(*tick.running));
  Push(page, L"IsOnlyRead", Flag(tick.states.usb_read_only));
  Push(page, L"Lnk_Set", Flag(tick.states.shortcuts_installed));
  if (tick.run_install) Push(page, L"Run_Install", kParam);
  if (tick.sys_install) Push(page, L"Sys_Install", kParam);
  if (tick.delphi_virus) Push(page, L"Delphi_Virus", kParam);
  Push(page, L"Udisk_Version", tick.build);
  Push(page, L"Udisk_UpData", std::to_wstring(tick.update_state));
  Push(page, L"LiOther_Btn", Flag(tick.states.log_has_content));
}

void NotifyScanResult(PageHost& page, const ScanCounters& counters) {
  Push(page, L"Scan_Result", FormatScanResult(counters));
}

}  // namespace nox::ui
