// The volume notices of a run without a window, from the system's message to the main
// window's drive handling: the headless host gets the monitor's notices, while the Windows
// dialog gets the system's own and no monitor is started beside it to deliver them twice.
#include "app/volume_notice_relay.h"

#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/headless_host.h"
#include "app/main_dialog.h"
#include "app/process_state.h"
#include "app/win32/dialog_window_host.h"
#include "sys/single_instance.h"
#include "sys/win32/volume_monitor_window.h"

namespace nox::app {
namespace {

HWND MonitorWindow() { return FindWindowExW(nullptr, nullptr, sys::win32::kVolumeMonitorWindowClass, nullptr); }

class VolumeNoticeRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A silent run, with no start-up housekeeping and no request of its own.
    g_state.silent_mode = true;
    g_state.auto_request = AutoRequest::kNone;
  }
  void TearDown() override {
    g_state.silent_mode = false;
  }
};

TEST_F(VolumeNoticeRelayTest, ARemovalReachesASilentRunAndClearsTheReplugItWaitedFor) {
  sys::SingleInstance instance;
  ASSERT_TRUE(instance.Claim(true));
  HeadlessHost host;
  CMainDlg dialog(host, instance, std::make_shared<ZLogger>(), L"");
  sys::VolumeMonitor volumes;
  ASSERT_EQ(RelayVolumeNotices(host, volumes), kOk);
  const HWND monitor = MonitorWindow();
  ASSERT_NE(monitor, nullptr);

  dialog.controller().SetProtectionFlags(false, true);
  std::thread system([&] {
    DEV_BROADCAST_VOLUME removed{};
    removed.dbcv_size = sizeof removed;
    removed.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    removed.dbcv_unitmask = 1u << ('E' - 'A');
    SendMessageW(monitor, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&removed));
    // The notice is in the host's queue once the send returns; the loop delivers it before
    // it ends.
    host.Quit(0);
  });
  const int exit_code = host.RunMessageLoop(dialog);
  system.join();
  volumes.Stop();

  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(dialog.controller().ReplugAwaited()) << "the removal did not reach the drive handling";
}

TEST_F(VolumeNoticeRelayTest, TheDialogGetsTheSystemsNoticesItselfAndNoMonitorIsStartedBesideIt) {
  DialogWindowHost host;
  sys::VolumeMonitor volumes;
  EXPECT_EQ(RelayVolumeNotices(host, volumes), kOk);
  EXPECT_EQ(MonitorWindow(), nullptr);
}

}  // namespace
}  // namespace nox::app
