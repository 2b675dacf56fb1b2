// The host of the main window when no window can be shown: silent runs from scripts and
// cron, and systems without a display or HTML engine. It keeps the window's message queue and
// timer, and runs the message loop on the calling thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "app/window_host.h"
#include "app/window_message_queue.h"
#include "app/window_messages.h"

namespace nox::app {

class CMainDlg;

class HeadlessHost final : public WindowHost {
 public:
  HeadlessHost() = default;
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Creates the window (WM_INITDIALOG), then delivers messages until Quit; returns its code.
  int RunMessageLoop(CMainDlg& dialog) override;

  void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  // WM_DEVICECHANGE for a volume notice from another thread; the volume header the message
  // points at lives in the queue until the message has been handled.
  void PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) override;
  void StartTimer(std::uint32_t id, std::uint32_t interval_ms) override;
  void StopTimer(std::uint32_t id) override;
  void Hide() override {}
  void Restore() override {}
  void Destroy() override;
  void Quit(int exit_code) override;
  std::uintptr_t NativeHandle() const override { return 0; }
  // No page: no clicks arrive, and pushes reach nothing.
  void SetEventCallback(ui::CDHtmlEventCallback*) override {}
  bool NavigateToPage() override { return false; }
  bool NotifyPage(const std::wstring&, const std::wstring&, const std::wstring&) override { return false; }

 private:
  void TimerLoop(std::uint32_t id, std::uint32_t interval_ms);

  CMainDlg* dialog_ = nullptr;
  bool destroyed_ = false;
  WindowMessageQueue queue_;

  std::mutex timer_mutex_;
  std::condition_variable timer_changed_;
  std::thread timer_;
  std::uint32_t timer_id_ = 0;
  bool timer_running_ = false;
};

}  // namespace nox::app
