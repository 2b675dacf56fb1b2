// The main window's behaviour, whatever hosts it: initialisation, the page-ready start, the
// one-second refresh, the page's clicks, USB volumes that arrive and leave, the end of every
// request, the closing sequence and the teardown. Messages arrive through
// ProcessWindowMessage and clicks through OnElementClick, both on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/dialog_host.h"
#include "app/progress_line.h"
#include "app/window_messages.h"
#include "app/startup_task.h"
#include "log/logger.h"
#include "scan/scan_controller.h"
#include "sys/single_instance.h"
#include "ui/dhtml_event_callback.h"
#include "ui/page_actions.h"
#include "ui/page_notifications.h"

namespace nox::app {

class CMainDlg final : public RequestDoneSink, public ui::CDHtmlEventCallback, private ui::PageActions {
 public:
  // `log` is the program's removal log (not open in a dry run): the controller writes to it,
  // the page shows it. `report_path` empty: no report is written.
  CMainDlg(DialogHost& host, sys::SingleInstance& instance, std::shared_ptr<ZLogger> log, std::wstring report_path);
  CMainDlg(const CMainDlg&) = delete;
  CMainDlg& operator=(const CMainDlg&) = delete;

  std::intptr_t ProcessWindowMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

  // The worker's end-of-request command, posted to the window's queue.
  void PostCommand(std::uint32_t command_id) override;

  void OnElementClick(const std::wstring& id, const ui::PageAttribute& zparam1,
                      const ui::PageAttribute& zparam2) override;

  ScanController& controller() { return controller_; }

 private:
  void OnInitDialog();
  void OnPageReady();
  void OnTimer();
  void OnDeviceChange(std::uintptr_t event, const DeviceBroadcastVolume* volume);
  void OnScanDone();
  void OnClose();
  // False when the window must stay hidden and the program keep running.
  bool WaitForSecurityService();
  void OnDestroy();
  ui::PageStates ReadPageStates() const;

  // What the page's command elements ask for.
  void StartRequest(std::int32_t mode) override;
  void RequestStop() override;
  void SetUsbReadOnly(std::int32_t value) override;
  void SetShortcuts(std::int32_t value) override;
  void OpenLogViewer() override;
  void WriteReport(const ScanCounters& counters);
  // A dry run's actions and counters on the terminal.
  void PrintPlannedActions(const ScanCounters& counters);

  DialogHost& host_;
  sys::SingleInstance& instance_;
  std::shared_ptr<ZLogger> log_;
  std::wstring report_path_;
  int last_mode_ = -1;
  ScanController controller_;
  ProgressLine progress_;
  StartupTask startup_;
};

}  // namespace nox::app
