// The Windows window: a modeless dialog (template 129) whose whole client area is the page
// control. It routes the window's messages to the main window's behaviour, swallows Enter and
// Esc, draws its own frame (CSkinDialogImpl), takes the system's volume notices (WM_DEVICECHANGE) for the drive list, and asks the
// program's questions with message boxes owned by the dialog.
#pragma once

#include <windows.h>

#include <memory>

#include "app/window_host.h"
#include "ui/win32/skin_dialog.h"
#include "ui/win32/skin_html_ctrl.h"

namespace nox::app {

class DialogWindowHost final : public WindowHost {
 public:
  DialogWindowHost() = default;
  ~DialogWindowHost() override;
  DialogWindowHost(const DialogWindowHost&) = delete;
  DialogWindowHost& operator=(const DialogWindowHost&) = delete;

  // Creates the dialog, shows it and runs the thread's message loop until WM_QUIT; 0 when the
  // dialog cannot be created.
  int RunMessageLoop(CMainDlg& dialog) override;
  void PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) override;
  // The system broadcasts volume arrival and removal to the dialog as to every top-level window.
  bool GetsSystemVolumeNotices() const override { return true; }

  void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void StartTimer(std::uint32_t id, std::uint32_t interval_ms) override;
  void StopTimer(std::uint32_t id) override;
  void Hide() override;
  void Restore() override;
  void Destroy() override;
  void Quit(int exit_code) override;
  std::uintptr_t NativeHandle() const override { return reinterpret_cast<std::uintptr_t>(dialog_); }

  void SetEventCallback(ui::CDHtmlEventCallback* callback) override { page_.SetEventCallback(callback); }
  bool NavigateToPage() override;
  bool NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) override;

  // Enter and Esc are swallowed; everything else goes to the dialog's keyboard handling.
  // True when the message was taken.
  bool PreTranslateMessage(MSG& message);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // True when the main window's routing took the message; every other message goes to the frame.
  bool Route(UINT message, WPARAM wparam, LPARAM lparam);
  void OnInitDialog(HWND window);

  HWND dialog_ = nullptr;
  CMainDlg* routing_ = nullptr;
  ui::CSkinDialogImpl skin_;
  ui::CSkinHtmlCtrl page_;
};

// The host of a start that is not silent; the window is created by RunMessageLoop.
std::unique_ptr<WindowHost> OpenDialogWindow();

}  // namespace nox::app
