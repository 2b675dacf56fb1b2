// The main window on a Linux desktop: a GTK window whose whole client area is the page, with
// the window's message queue and timer on GTK's main loop. The window stays hidden until the
// page has loaded, as the program shows nothing before its page.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/dialog_host.h"
#include "app/window_messages.h"
#include "ui/gtk/page_view.h"

namespace nox::app {

class CMainDlg;

class GtkWindowHost final : public DialogHost, private ui::PageEvents {
 public:
  // What a click on the page reaches: the element's id and its two parameters.
  using ClickHandler = std::function<void(const std::wstring& id, const std::optional<std::wstring>& zparam1,
                                          const std::optional<std::wstring>& zparam2)>;

  // Null when GTK finds no display to open the window on.
  static std::unique_ptr<GtkWindowHost> Open();
  ~GtkWindowHost() override;
  GtkWindowHost(const GtkWindowHost&) = delete;
  GtkWindowHost& operator=(const GtkWindowHost&) = delete;

  // Creates the window (WM_INITDIALOG), then runs GTK's main loop until Quit; returns its code.
  int RunMessageLoop(CMainDlg& dialog, ClickHandler on_click);
  // WM_DEVICECHANGE for a volume notice from another thread.
  void PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask);

  void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void StartTimer(std::uint32_t id, std::uint32_t interval_ms) override;
  void StopTimer(std::uint32_t id) override;
  void Hide() override;
  void Restore() override;
  void Destroy() override;
  void Quit(int exit_code) override;
  bool NavigateToPage() override;
  std::uintptr_t NativeHandle() const override { return 0; }
  void NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) override;

 private:
  struct Message {
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    bool has_volume = false;
    DeviceBroadcastVolume volume;
  };

  GtkWindowHost();
  void OnPageClick(const std::wstring& id, const std::optional<std::wstring>& zparam1,
                   const std::optional<std::wstring>& zparam2) override;
  void OnDocumentComplete() override;
  void Enqueue(const Message& message);
  // Delivers what is queued, on the UI thread; ends the loop once a Quit has been reached.
  void Deliver();

  GtkWidget* window_ = nullptr;
  ui::PageView page_;
  CMainDlg* dialog_ = nullptr;
  ClickHandler on_click_;
  bool destroyed_ = false;
  bool shown_ = false;

  std::mutex mutex_;
  std::deque<Message> queue_;
  bool delivery_scheduled_ = false;
  bool quit_ = false;
  int exit_code_ = 0;

  unsigned timer_source_ = 0;
  std::uint32_t timer_id_ = 0;
};

}  // namespace nox::app
