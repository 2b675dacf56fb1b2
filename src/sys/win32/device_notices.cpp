// The Windows volume monitor, for a program that shows no window: the system broadcasts volume
// arrival and removal (WM_DEVICECHANGE) to the top-level windows, so the monitor keeps a
// top-level window of its own that is never shown, on a thread of its own. A message-only
// window would be simpler, but broadcasts never reach it.
#include "sys/device_notices.h"

#include <windows.h>
#include <dbt.h>

#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "sys/win32/volume_monitor_window.h"

namespace nox::sys {
namespace {

// Sent by Stop: the window is destroyed on its own thread, which then leaves its loop.
constexpr UINT kWmStopMonitor = WM_APP;

HINSTANCE ThisModule() { return GetModuleHandleW(nullptr); }

}  // namespace

struct VolumeMonitor::State {
  VolumeNotice notice;
  HWND window = nullptr;
  std::thread thread;

  static bool RegisterWindowClass();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Run(std::promise<bool> created);
  void OnDeviceChange(WPARAM event, LPARAM lparam);
};

bool VolumeMonitor::State::RegisterWindowClass() {
  static const ATOM registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = ThisModule();
    window_class.lpszClassName = win32::kVolumeMonitorWindowClass;
    return RegisterClassExW(&window_class);
  }();
  return registered != 0;
}

LRESULT CALLBACK VolumeMonitor::State::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_DEVICECHANGE:
      if (self != nullptr) self->OnDeviceChange(wparam, lparam);
      // Never deny a query: the monitor only listens.
      return TRUE;
    case WM_CLOSE:
      // Only Stop ends the monitor, however others ask the window to close.
      return 0;
    case kWmStopMonitor:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void VolumeMonitor::State::OnDeviceChange(WPARAM event, LPARAM lparam) {
  if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam);
  if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_VOLUME ||
      header->dbch_size < sizeof(DEV_BROADCAST_VOLUME)) {
    return;
  }
  const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
  notice(event == DBT_DEVICEARRIVAL ? VolumeEvent::kArrival : VolumeEvent::kRemoval, volume->dbcv_unitmask);
}

void VolumeMonitor::State::Run(std::promise<bool> created) {
  // A tool window is never listed in the task bar, and without WS_VISIBLE it is never shown.
  window = CreateWindowExW(WS_EX_TOOLWINDOW, win32::kVolumeMonitorWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, ThisModule(), this);
  created.set_value(window != nullptr);
  if (window == nullptr) return;
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

VolumeMonitor::VolumeMonitor() = default;

VolumeMonitor::~VolumeMonitor() { Stop(); }

Status VolumeMonitor::Start(VolumeNotice notice) {
  if (state_ || !notice || !State::RegisterWindowClass()) return kFail;
  auto state = std::make_unique<State>();
  state->notice = std::move(notice);
  std::promise<bool> created;
  std::future<bool> window_made = created.get_future();
  try {
    state->thread = std::thread([raw = state.get(), created = std::move(created)]() mutable { raw->Run(std::move(created)); });
  } catch (const std::system_error&) {
    return kFail;
  }
  if (!window_made.get()) {
    state->thread.join();
    return kFail;
  }
  state_ = std::move(state);
  return kOk;
}

void VolumeMonitor::Stop() {
  if (!state_) return;
  // Sent, not posted: a full message queue cannot lose it, and it is handled between notices.
  SendMessageW(state_->window, kWmStopMonitor, 0, 0);
  state_->thread.join();
  state_.reset();
}

}  // namespace nox::sys
