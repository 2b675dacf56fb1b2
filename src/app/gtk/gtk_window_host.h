// The main window on a Linux desktop: a GTK window whose whole client area is the page, with
// the window's message queue and timer on GTK's main loop. The window stays hidden until the
// page has loaded, as the program shows nothing before its page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/window_host.h"
#include "app/window_message_queue.h"
#include "app/window_messages.h"
#include "ui/gtk/page_view.h"
#include "ui/gtk/skin_frame_view.h"

namespace nox::app {

class CMainDlg;

class GtkWindowHost final : public WindowHost, private ui::PageEvents {
 public:
  // Null when GTK finds no display to open the window on.
  static std::unique_ptr<GtkWindowHost> Open();
  ~GtkWindowHost() override;
  GtkWindowHost(const GtkWindowHost&) = delete;
  GtkWindowHost& operator=(const GtkWindowHost&) = delete;

  // Runs GTK's main loop until Quit.
  int RunMessageLoop(CMainDlg& dialog) override;
  void PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) override;

  void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void StartTimer(std::uint32_t id, std::uint32_t interval_ms) override;
  void StopTimer(std::uint32_t id) override;
  void Hide() override;
  void Restore() override;
  void Destroy() override;
  void Quit(int exit_code) override;
  std::uintptr_t NativeHandle() const override { return 0; }
  void SetEventCallback(ui::CDHtmlEventCallback* callback) override { callback_ = callback; }
  bool NavigateToPage() override;
  // The call itself runs in the page's process afterwards; true once a document has loaded.
  bool NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) override;

 private:
  GtkWindowHost();
  void OnPageClick(const std::wstring& id, const std::optional<std::wstring>& zparam1,
                   const std::optional<std::wstring>& zparam2) override;
  void OnDocumentComplete() override;
  // Has what is queued delivered on the UI thread, when `was_empty` says no delivery is due.
  void WakeLoop(bool was_empty);
  // Delivers what is queued, on the UI thread; ends the loop once a Quit has been reached.
  void Deliver();

  GtkWidget* window_ = nullptr;
  ui::PageView page_;
  std::optional<ui::SkinFrameView> frame_;
  CMainDlg* dialog_ = nullptr;
  ui::CDHtmlEventCallback* callback_ = nullptr;
  bool destroyed_ = false;
  bool shown_ = false;

  WindowMessageQueue queue_;

  unsigned timer_source_ = 0;
  std::uint32_t timer_id_ = 0;
};

// The program's window opener on Linux (see WindowOpener).
std::unique_ptr<WindowHost> OpenGtkWindow();

}  // namespace nox::app
