#include "app/main_dialog.h"

#include <cstdio>
#include <utility>

#include "sys/os_class.h"
#include "app/process_state.h"
#include "app/scan_followup.h"
#include "app/scan_report.h"
#include "app/shortcuts_switch.h"
#include "app/switches.h"
#include "app/terminal_text.h"
#include "app/unit_mask_roots.h"
#include "app/usb_read_only_switch.h"
#include "fs/volume_facts.h"
#include "log/logger.h"
#include "removal/process_termination.h"
#include "repair/rescue_tool.h"
#include "scan/scan_ids.h"
#include "settings/install_registration.h"
#include "settings/shortcut_installer.h"
#include "settings/usb_write_protection.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/system_paths.h"
#include "sys/terminal.h"
#include "text/catalogue.h"
#include "ui/element_click.h"

namespace nox::app {
namespace {

constexpr wchar_t kDriverFileName[] = L"bc.sys";
constexpr int kSecurityServiceWaits = 10;
constexpr std::uint32_t kSecurityServiceWaitMs = 30000;

std::wstring ProgramPath() {
  std::wstring program;
  if (Failed(sys::GetProgramPath(&program))) return {};
  return program;
}

std::wstring ProgramFolder() { return std::wstring(ParentPart(ProgramPath())); }

}  // namespace

CMainDlg::CMainDlg(DialogHost& host, sys::SingleInstance& instance, std::shared_ptr<ZLogger> log,
                   std::wstring report_path)
    : host_(host),
      instance_(instance),
      log_(std::move(log)),
      report_path_(std::move(report_path)),
      // The command line has been read by now: a dry run is one from the start.
      controller_(g_state.dry_run ? ChangeMode::kPlan : ChangeMode::kMake, log_),
      progress_(controller_.Tally(), sys::StandardErrorIsTerminal()) {}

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

void CMainDlg::OnElementClick(const std::wstring& id, const ui::PageAttribute& zparam1,
                              const ui::PageAttribute& zparam2) {
  ui::DispatchElementClick(id, zparam1, zparam2, *this);
}

void CMainDlg::OnInitDialog() {
  instance_.PublishWindow(host_.NativeHandle(), [this] { host_.Post(kWmSysCommand, kScRestore, 0); });
  host_.SetEventCallback(this);
  // Without a page there is no document to report ready; one page-ready is still due so that a
  // request from the command line runs and a silent run closes itself.
  if (!host_.NavigateToPage()) host_.Post(kWmPageReady, 0, 0);
  if (!g_state.silent_mode) {
    startup_.StartStartupThread();
    if (RegisterInstall(ProgramPath()) == kOk) g_state.first_run_notice.Raise();
  }
  // A controller that cannot start has told the user why; the window stays for the log and exit.
  static_cast<void>(controller_.Init(this));
  host_.StartTimer(kRefreshTimerId, kRefreshIntervalMs);
}

ui::PageStates CMainDlg::ReadPageStates() const {
  ui::PageStates states;
  states.usb_read_only = IsUsbReadOnly(g_state.os_class);
  // The installer makes its registry key when it is missing; a dry run shows no page to tell.
  states.shortcuts_installed = !g_state.dry_run && ShortcutInstaller().IsInstalled();
  states.log_has_content = log_->HasContent();
  return states;
}

void CMainDlg::OnPageReady() {
  g_state.os_class = sys::GetOsClass();
  ui::NotifyPageStates(host_, ReadPageStates());
  const AutoRequest request = g_state.auto_request;
  // Every document and frame reports ready, so this asks again each time; the controller
  // refuses while the first request runs.
  if (request != AutoRequest::kNone) {
    StartRequest(ScanModeOf(request));
    return;
  }
  ui::NotifyVersionAtPageReady(host_, kProgramBuild);
}

void CMainDlg::OnTimer() {
  ui::TimerTick tick;
  if (controller_.IsBusy()) {
    ScanCounters counters;
    static_cast<void>(controller_.GetCounters(&counters));
    tick.running = counters;
  }
  tick.states = ReadPageStates();
  tick.run_install = g_state.first_run_notice.Take();
  tick.sys_install = g_state.rescue_install_notice.Take();
  tick.delphi_virus = g_state.delphi_virus_notice.Take();
  tick.build = kProgramBuild;
  tick.update_state = g_state.update_state;
  ui::NotifyTimerTick(host_, tick);
}

void CMainDlg::StartRequest(std::int32_t mode) {
  if (Failed(controller_.StartRequest(mode))) return;
  last_mode_ = mode;
  progress_.Begin(mode, ProgressLine::DrivesWalkedBy(mode));
}

void CMainDlg::RequestStop() { static_cast<void>(controller_.RequestStop()); }

void CMainDlg::SetUsbReadOnly(std::int32_t value) { static_cast<void>(app::SetUsbReadOnly(value, g_state.os_class, ProgramPath())); }

void CMainDlg::SetShortcuts(std::int32_t value) { static_cast<void>(app::SetShortcuts(value, ProgramPath())); }

void CMainDlg::OpenLogViewer() { static_cast<void>(log_->OpenViewer()); }

void CMainDlg::OnDeviceChange(std::uintptr_t event, const DeviceBroadcastVolume* volume) {
  // Only volumes count: a port or another device that comes or goes is no drive plugged in
  // again, and ends no wait for one.
  if (volume == nullptr || volume->device_type != kDbtDevtypVolume) return;
  if (event == kDbtDeviceArrival) {
    for (const std::wstring& root : RootsOfUnitMask(volume->unit_mask)) static_cast<void>(controller_.AddArrivedDrive(root.c_str()));
  } else if (event == kDbtDeviceRemoveComplete) {
    static_cast<void>(controller_.PruneArrivedDrives());
  }
}

void CMainDlg::OnScanDone() {
  ScanCounters c;
  static_cast<void>(controller_.GetCounters(&c));
  progress_.End();
  ui::NotifyScanResult(host_, c);
  if (g_state.dry_run) PrintPlannedActions(c);
  if (!report_path_.empty()) WriteReport(c);
  if (g_state.silent_mode) {
    OnClose();
    return;
  }
  if (controller_.ReplugAwaited() || controller_.ReadOnlyScan()) return;
  AskAfterScan(c, g_state.os_class, controller_);
}

void CMainDlg::WriteReport(const ScanCounters& counters) {
  ScanReport report;
  report.mode = last_mode_;
  for (std::size_t i = 0; i < report.counters.size(); ++i) report.counters[i] = counters[i];
  DriveEnumerator drives;
  static_cast<void>(drives.ListAll(report.drives));
  report.removals = controller_.GetRemovals();
  report.dry_run = g_state.dry_run;
  if (report.dry_run) report.actions = controller_.GetPlannedActions();
  if (Failed(WriteScanReport(report, report_path_))) {
    std::fprintf(stderr, "%ls\n", text::Format("window.report_not_written", {TerminalText(report_path_)}).c_str());
  }
}

void CMainDlg::PrintPlannedActions(const ScanCounters& counters) {
  const std::vector<PlannedAction> actions = controller_.GetPlannedActions();
  const auto number = [](auto value) { return std::to_wstring(value); };
  std::printf("%ls\n", text::Format("dryrun.header", {number(actions.size())}).c_str());
  for (const PlannedAction& action : actions) std::printf("  %ls\n", TerminalText(FormatPlannedAction(action)).c_str());
  const std::wstring counts =
      text::Format("dryrun.counts", {number(counters[kCounterScanned]), number(counters[kCounterFound]),
                                     number(counters[kCounterImmunised]), number(counters[kCounterRepaired]),
                                     number(counters[kCounterDeleted]), number(counters[kCounterDeferred])});
  std::printf("%ls\n", counts.c_str());
}

void CMainDlg::OnClose() {
  host_.Hide();
  // A dry run leaves the program's folder as it found it too.
  const std::wstring folder = g_state.dry_run ? std::wstring() : ProgramFolder();
  if (!folder.empty()) {
    const std::wstring log = JoinPath(folder, kLogFileName);
    if (sys::PathExists(log) && !IsNonEmptyFile(log) && Failed(sys::RemoveFile(log))) {
      static_cast<void>(log_->Close());
      static_cast<void>(sys::RemoveFile(log));
    }
  }
  // A silent run has no window that a later start could bring back, so it would never end:
  // it ends with its request, whatever the rescue tool's service does.
  if (!g_state.silent_mode && !WaitForSecurityService()) return;
  if (!folder.empty()) static_cast<void>(sys::RemoveFile(JoinPath(folder, kDriverFileName)));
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
  host_.SetEventCallback(nullptr);
  static_cast<void>(controller_.Shutdown());
  startup_.StopStartupThread();
  host_.StopTimer(kRefreshTimerId);
}

}  // namespace nox::app
