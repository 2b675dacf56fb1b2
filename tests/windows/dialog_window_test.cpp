// The Windows window as the system delivers to it: a real dialog from the program's template,
// its own message loop, messages posted and sent from another thread as the system and a later
// start would. Under Wine the page itself cannot render (Debian has no HTML engine for Wine's
// browser control, and the test prefix disables it), so the page control stays hidden and the
// window reports the page ready itself, as it does wherever the browser cannot be created.
#include "app/win32/dialog_window_host.h"

#include <windows.h>
#include <dbt.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/main_dialog.h"
#include "app/process_state.h"
#include "scan/scan_flags.h"
#include "sys/single_instance.h"

namespace nox::app {
namespace {

// Polls `condition` for up to ten seconds: the message loop runs on another thread.
bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class DialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The UI thread is a single-threaded apartment, as in the program.
    CoInitialize(nullptr);
    // No start-up housekeeping in a test; the window behaves as for any start otherwise.
    g_state.silent_mode = true;
    g_state.auto_request = AutoRequest::kNone;
  }
  void TearDown() override {
    g_state.silent_mode = false;
    CoUninitialize();
  }
};

DEV_BROADCAST_VOLUME VolumeNotice(DWORD unit_mask) {
  DEV_BROADCAST_VOLUME volume{};
  volume.dbcv_size = sizeof volume;
  volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
  volume.dbcv_unitmask = unit_mask;
  return volume;
}

TEST_F(DialogWindowTest, KeysAreSwallowedNoticesArriveALaterStartRaisesItAndClosingEndsTheLoop) {
  sys::SingleInstance instance;
  ASSERT_TRUE(instance.Claim(false));
  DialogWindowHost host;
  CMainDlg dialog(host, instance, L"");

  std::atomic<bool> replug_cleared{false};
  std::atomic<bool> raised{false};
  std::atomic<bool> later_start_ended{false};
  std::thread system([&] {
    if (!Eventually([&] { return host.NativeHandle() != 0; })) return;
    const HWND window = reinterpret_cast<HWND>(host.NativeHandle());
    // Enter and Esc would end the dialog with 1 or 2 if they reached its keyboard handling.
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);

    // A removed device is the re-plug the drive list waited for.
    g_replug_required = true;
    DEV_BROADCAST_VOLUME removed = VolumeNotice(1u << ('E' - 'A'));
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&removed));
    replug_cleared = !g_replug_required;
    DEV_BROADCAST_VOLUME arrived = VolumeNotice(1u << ('E' - 'A'));
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&arrived));

    // A later start finds this window's handle in the instance mapping and shows it again.
    ShowWindow(window, SW_HIDE);
    sys::SingleInstance later;
    later_start_ended = !later.Claim(false);
    raised = Eventually([&] { return IsWindowVisible(window) != FALSE; });

    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  const int exit_code = host.RunMessageLoop(dialog);
  system.join();

  EXPECT_EQ(exit_code, 0) << "1 or 2: Enter or Esc closed the dialog";
  EXPECT_TRUE(replug_cleared);
  EXPECT_TRUE(later_start_ended);
  EXPECT_TRUE(raised);
  EXPECT_EQ(host.NativeHandle(), 0u) << "the closing sequence destroys the window";
  EXPECT_FALSE(dialog.controller().IsBusy());
}

}  // namespace
}  // namespace nox::app
