#include "app/main_dialog.h"

#include <cstdio>
#include <utility>

#include "sys/os_class.h"
#include "app/process_state.h"
#include "app/page_notices.h"
#include "app/scan_followup.h"
#include "app/scan_report.h"
#include "app/switches.h"
#include "fs/volume_facts.h"
#include "log/logger.h"
#include "repair/process_termination.h"
#include "repair/rescue_tool.h"
#include "scan/scan_flags.h"
#include "scan/scan_ids.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"

namespace nox::app {
namespace {

constexpr wchar_t kDriverFileName[] = L"bc.sys";
constexpr int kSecurityServiceWaits = 10;
constexpr std::uint32_t kSecurityServiceWaitMs = 30000;

std::wstring ProgramFolder() {
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return {};
  return std::wstring(ParentPart(program));
}

}  // namespace

CMainDlg::CMainDlg(DialogHost& host, sys::SingleInstance& instance, std::wstring report_path)
    : host_(host), instance_(instance), report_path_(std::move(report_path)) {}

std::intptr_t CMainDlg::ProcessWindowMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  switch (message) {
    case kWmDestroy: OnDestroy(); return 0;
    case kWmClose: OnClose(); return 0;
    case kWmInitDialog: OnInitDialog(); return 1;
    case kWmTimer: OnTimer(); return 0;
    case kWmDeviceChange:
      OnDeviceChange(wparam, reinterpret_cast<const DeviceBroadcastVolume*>(lparam));
      return 0;
    case kWmPageReady: OnPageReady(); return 0;
    case kWmSysCommand:
      if ((wparam & 0xFFF0) == kScRestore) host_.Restore();
      return 0;
    case kWmCommand:
      switch (wparam & 0xFFFF) {
        case kIdOk: host_.Destroy(); host_.Quit(1); return 0;
        case kIdCancel: host_.Destroy(); host_.Quit(2); return 0;
        case kIdScanDone: OnScanDone(); return 0;
      }
      break;
  }
  return 0;
}

void CMainDlg::PostCommand(std::uint32_t command_id) { host_.Post(kWmCommand, command_id, 0); }

void CMainDlg::OnInitDialog() {
  instance_.PublishWindow(host_.NativeHandle(), [this] { host_.Post(kWmSysCommand, kScRestore, 0); });
  // Without a page there is no document to report ready; one page-ready is still due so that a
  // request from the command line runs and a silent run closes itself.
  if (!host_.NavigateToPage()) host_.Post(kWmPageReady, 0, 0);
  if (!g_state.silent_mode) startup_.StartStartupThread();
  controller_.Init(this);
  host_.StartTimer(kRefreshTimerId, kRefreshIntervalMs);
}

void CMainDlg::OnPageReady() {
  g_state.os_class = sys::GetOsClass();
  host_.NotifyPage(L"LiOther_Btn", ProcessLog().HasContent() ? L"1" : L"0", L"");
  const AutoRequest request = g_state.auto_request;
  if (request != AutoRequest::kNone) {
    const int mode = ScanModeOf(request);
    if (Succeeded(controller_.StartRequest(mode))) last_mode_ = mode;
    return;
  }
  host_.NotifyPage(L"Udisk_Version", kProgramBuild, L"");
}

void CMainDlg::OnTimer() {
  if (controller_.IsBusy()) {
    ScanCounters c;
    controller_.GetCounters(&c);
    host_.NotifyPage(L"Scan_Info", FormatScanInfo(c), L"");
  }
  if (g_state.delphi_virus_notice.exchange(false)) host_.NotifyPage(L"Delphi_Virus", L"0", L"");
  host_.NotifyPage(L"Udisk_Version", kProgramBuild, L"0");
  host_.NotifyPage(L"Udisk_UpData", std::to_wstring(g_state.update_state.load()), L"");
  host_.NotifyPage(L"LiOther_Btn", ProcessLog().HasContent() ? L"1" : L"0", L"");
}

void CMainDlg::OnDeviceChange(std::uintptr_t event, const DeviceBroadcastVolume* volume) {
  if (event == kDbtDeviceArrival && volume && volume->device_type == kDbtDevtypVolume) {
    for (const std::wstring& root : RootsOfUnitMask(volume->unit_mask)) controller_.AddArrivedDrive(root.c_str());
  } else if (event == kDbtDeviceRemoveComplete) {
    controller_.PruneArrivedDrives();
  }
}

void CMainDlg::OnScanDone() {
  ScanCounters c;
  controller_.GetCounters(&c);
  host_.NotifyPage(L"Scan_Result", FormatScanResult(c), L"");
  if (!report_path_.empty()) WriteReport(c);
  if (g_state.silent_mode) {
    OnClose();
    return;
  }
  if (g_replug_required || g_read_only_scan) return;
  AskAfterScan(c, g_state.os_class);
}

void CMainDlg::WriteReport(const ScanCounters& counters) {
  ScanReport report;
  report.mode = last_mode_;
  for (std::size_t i = 0; i < report.counters.size(); ++i) report.counters[i] = counters[i];
  DriveEnumerator drives;
  drives.ListAll(report.drives);
  for (const RemovalRecord& removal : controller_.GetRemovals()) {
    report.removals.push_back(
        {removal.path, removal.kind, removal.deferred, removal.md5, removal.crc32, removal.kept, removal.backup});
  }
  if (Failed(WriteScanReport(report, report_path_))) {
    std::fprintf(stderr, "noxwatch: cannot write the report %ls\n", report_path_.c_str());
  }
}

void CMainDlg::OnClose() {
  host_.Hide();
  const std::wstring folder = ProgramFolder();
  if (!folder.empty()) {
    const std::wstring log = JoinPath(folder, kLogFileName);
    if (sys::PathExists(log) && !IsNonEmptyFile(log) && Failed(sys::RemoveFile(log))) {
      ProcessLog().Close();
      sys::RemoveFile(log);
    }
  }
  if (!WaitForSecurityService()) return;
  if (!folder.empty()) sys::RemoveFile(JoinPath(folder, kDriverFileName));
  host_.Destroy();
  host_.Quit(0);
}

bool CMainDlg::WaitForSecurityService() {
  if (FindProcessByName(kRescueSecurityProcess) != 0 || g_state.os_class != sys::kOsWindowsXp) return true;
  // On Windows XP the program stays until the rescue tool's service runs; a later start of
  // the program sets the restore event and so ends the waits early.
  for (int attempt = 0; attempt < kSecurityServiceWaits; ++attempt) {
    instance_.WaitForRestoreRequest(kSecurityServiceWaitMs);
    if (FindProcessByName(kRescueSecurityProcess) != 0) return true;
  }
  instance_.ResetRestoreRequest();
  return false;
}

void CMainDlg::OnDestroy() {
  controller_.Shutdown();
  startup_.StopStartupThread();
  host_.StopTimer(kRefreshTimerId);
}

}  // namespace nox::app
