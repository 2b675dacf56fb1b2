#include "app/win32/dialog_window_host.h"

#include <dbt.h>

#include "app/main_dialog.h"
#include "app/window_messages.h"
#include "scan/scan_ids.h"
#include "sys/prompts.h"
#include "text/catalogue.h"
#include "ui/window_title.h"

namespace nox::app {
namespace {

constexpr int kDialogTemplateId = 129;
constexpr int kIconId = 128;
// A volume notice handed over from another thread: lParam owns a DeviceBroadcastVolume.
constexpr UINT kWmPostedVolumeNotice = WM_APP + 1;

static_assert(sizeof(DeviceBroadcastVolume) == sizeof(DEV_BROADCAST_VOLUME));

HINSTANCE ThisModule() { return GetModuleHandleW(nullptr); }

// The host whose dialog is being created on this thread: its first messages come before the
// host can be attached to the window any other way.
thread_local DialogWindowHost* t_creating = nullptr;

void CentreOnWorkArea(HWND window) {
  RECT work{};
  RECT frame{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(window, &frame)) return;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetProgramIcons(HWND window) {
  const auto load = [](int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageW(ThisModule(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                         GetSystemMetrics(width_metric), GetSystemMetrics(height_metric), LR_SHARED));
  };
  if (HICON big = load(SM_CXICON, SM_CYICON)) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = load(SM_CXSMICON, SM_CYSMICON))
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

}  // namespace

std::unique_ptr<WindowHost> OpenDialogWindow() { return std::make_unique<DialogWindowHost>(); }

DialogWindowHost::~DialogWindowHost() {
  if (dialog_) DestroyWindow(dialog_);
}

int DialogWindowHost::RunMessageLoop(CMainDlg& dialog) {
  routing_ = &dialog;
  t_creating = this;
  const HWND created = CreateDialogParamW(ThisModule(), MAKEINTRESOURCEW(kDialogTemplateId), nullptr, DialogProc, 0);
  t_creating = nullptr;
  if (!created) {
    routing_ = nullptr;
    return 0;
  }
  if (dialog_) ShowWindow(dialog_, SW_SHOWDEFAULT);
  MSG message{};
  int exit_code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      exit_code = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1 || PreTranslateMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (dialog_) Destroy();
  routing_ = nullptr;
  return exit_code;
}

bool DialogWindowHost::PreTranslateMessage(MSG& message) {
  if (message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_RETURN)) return true;
  return dialog_ != nullptr && IsDialogMessageW(dialog_, &message);
}

INT_PTR CALLBACK DialogWindowHost::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<DialogWindowHost*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr && t_creating != nullptr) {
    // The frame takes over at WM_SETFONT, which comes before WM_INITDIALOG.
    self = t_creating;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->dialog_ = window;
  }
  if (self == nullptr || self->routing_ == nullptr) return FALSE;
  if (message == WM_NCDESTROY) {
    self->dialog_ = nullptr;
    return FALSE;
  }
  if (message == WM_INITDIALOG) self->OnInitDialog(window);
  if (self->Route(message, wparam, lparam)) return TRUE;
  LRESULT result = 0;
  if (!self->skin_.ProcessWindowMessage(window, message, wparam, lparam, result)) return FALSE;
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

void DialogWindowHost::OnInitDialog(HWND window) {
  dialog_ = window;
  CentreOnWorkArea(window);
  SetProgramIcons(window);
  const std::string_view title = ui::kWindowTitle;
  SetWindowTextW(window, std::wstring(title.begin(), title.end()).c_str());
  sys::SetPromptOwner(reinterpret_cast<std::uintptr_t>(window));
}

bool DialogWindowHost::Route(UINT message, WPARAM wparam, LPARAM lparam) {
  const auto deliver = [&](UINT routed, LPARAM routed_lparam) {
    const std::intptr_t result = routing_->ProcessWindowMessage(routed, wparam, routed_lparam);
    if (dialog_) SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, result);
    return TRUE;
  };
  switch (message) {
    case WM_INITDIALOG:
      routing_->ProcessWindowMessage(kWmInitDialog, wparam, lparam);
      // TRUE: the dialog gives the keyboard focus to its first control itself.
      return TRUE;
    case WM_DESTROY:
      // Questions asked from now on have no window to belong to.
      sys::SetPromptOwner(0);
      return deliver(message, lparam);
    case WM_CLOSE:
    case WM_TIMER:
    case WM_DEVICECHANGE:
    case kWmPageReady:
      return deliver(message, lparam);
    case kWmPostedVolumeNotice: {
      const std::unique_ptr<DeviceBroadcastVolume> volume(reinterpret_cast<DeviceBroadcastVolume*>(lparam));
      return deliver(WM_DEVICECHANGE, reinterpret_cast<LPARAM>(volume.get()));
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
        case kIdScanDone:
          return deliver(message, lparam);
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // A later start asks for the window; every other system command is the frame's own.
      if ((wparam & 0xFFF0) == SC_RESTORE) return deliver(message, lparam);
      return FALSE;
  }
  return FALSE;
}

void DialogWindowHost::PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) {
  auto volume = std::make_unique<DeviceBroadcastVolume>();
  volume->unit_mask = unit_mask;
  if (dialog_ && PostMessageW(dialog_, kWmPostedVolumeNotice, event, reinterpret_cast<LPARAM>(volume.get())))
    volume.release();
}

void DialogWindowHost::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (dialog_) PostMessageW(dialog_, message, wparam, lparam);
}

void DialogWindowHost::StartTimer(std::uint32_t id, std::uint32_t interval_ms) {
  if (dialog_) SetTimer(dialog_, id, interval_ms, nullptr);
}

void DialogWindowHost::StopTimer(std::uint32_t id) {
  if (dialog_) KillTimer(dialog_, id);
}

void DialogWindowHost::Hide() {
  if (dialog_) ShowWindow(dialog_, SW_HIDE);
}

void DialogWindowHost::Restore() {
  if (!dialog_) return;
  ShowWindow(dialog_, IsIconic(dialog_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(dialog_);
}

void DialogWindowHost::Destroy() {
  if (dialog_) DestroyWindow(dialog_);
}

void DialogWindowHost::Quit(int exit_code) { PostQuitMessage(exit_code); }

bool DialogWindowHost::NavigateToPage() {
  if (!dialog_ || !page_.Create(dialog_, kWmPageReady)) return false;
  return page_.Navigate(ui::CSkinHtmlCtrl::PageAddress(text::CurrentLanguage()));
}

bool DialogWindowHost::NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) {
  return dialog_ != nullptr && page_.NotifyPage(sub, function, param);
}

}  // namespace nox::app
