// The notifications the window pushes into the page, their texts and their order. Each is one
// NotifyPage call whose third string is "0", except the version at page ready, which carries "".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scan/scan_counters.h"
#include "ui/page_host.h"

namespace nox::ui {

// The states that the page's boxes and log link follow, read again for every push.
struct PageStates {
  bool usb_read_only = false;        // "IsOnlyRead": the box "ReadSet"
  bool shortcuts_installed = false;  // "Lnk_Set": the box "LnkSet"
  bool log_has_content = false;      // "LiOther_Btn": the log button
};

// What one timer tick tells the page.
struct TimerTick {
  std::optional<ScanCounters> running;  // the counters while a request runs
  PageStates states;
  // One-shot notices taken for this tick.
  bool run_install = false;
  bool sys_install = false;
  bool delphi_virus = false;
  std::wstring build;
  std::int32_t update_state = 0;  // 0 to 5, as the version check left it
};

// "Scan_Info": files scanned, threats found, deleted, repaired.
std::wstring FormatScanInfo(const ScanCounters& c);
// "Scan_Result": files scanned, threats found less heuristic ones, heuristic, deleted,
// repaired, immunised.
std::wstring FormatScanResult(const ScanCounters& c);

// Page ready, before any request: "IsOnlyRead", "Lnk_Set", "LiOther_Btn".
void NotifyPageStates(PageHost& page, const PageStates& states);
// Page ready when the command line asked for no request: "Udisk_Version" with "".
void NotifyVersionAtPageReady(PageHost& page, const std::wstring& build);
// "Scan_Info" while busy, "IsOnlyRead", "Lnk_Set", the taken notices "Run_Install",
// "Sys_Install", "Delphi_Virus", then "Udisk_Version", "Udisk_UpData", "LiOther_Btn".
void NotifyTimerTick(PageHost& page, const TimerTick& tick);
// The end of a request.
void NotifyScanResult(PageHost& page, const ScanCounters& counters);

}  // namespace nox::ui
