// Closing on Windows XP while the rescue tool's service is not running (its process list made
// to fail through the fault seam, so no process of that name is ever found): the window waits
// for the service and then stays hidden for a later start, but a silent run has no window to
// bring back and ends with its request. A later start has set the restore event before the
// close, so the waits return at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/process_state.h"
#include "app/recording_host.h"
#include "app/window_messages.h"
#include "scan/scan_ids.h"
#include "sys/fault.h"
#include "sys/os_class.h"
#include "sys/single_instance.h"

namespace nox::app {
namespace {

using Calls = std::vector<std::wstring>;
using test::RecordingHost;

class SecurityServiceCloseTest : public testing::Test {
 protected:
  void SetUp() override {
    restore_event_ = ::CreateEventW(nullptr, TRUE, FALSE, sys::kRestoreEventName);
    ASSERT_NE(restore_event_, nullptr);
    g_state.os_class = sys::kOsWindowsXp;
  }
  void TearDown() override {
    g_state.silent_mode = false;
    g_state.os_class = sys::GetOsClass();
    ::CloseHandle(restore_event_);
  }

  HANDLE restore_event_ = nullptr;
};

TEST_F(SecurityServiceCloseTest, SilentRunEndsWithItsRequestWhileTheWindowStaysHidden) {
  const struct {
    const char* name;
    bool silent;
    std::uint32_t message;
    std::uintptr_t wparam;
    Calls calls;
  } cases[] = {
      {"silent run at the end of its request", true, kWmCommand, kIdScanDone,
       {RecordingHost::Notice(L"Scan_Result", L"0|0|0|0|0|0", L"0"), L"Hide()", L"Destroy()", L"SetEventCallback(null)",
        L"StopTimer(1)", L"Quit(0)"}},
      {"window closed by its user", false, kWmClose, 0, {L"Hide()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_state.silent_mode = c.silent;
    RecordingHost host;
    sys::SingleInstance instance;
    CMainDlg dialog{host, instance, std::make_shared<ZLogger>(), L""};
    host.Attach(&dialog);
    ASSERT_TRUE(::SetEvent(restore_event_));
    sys::ScopedFault no_processes(sys::FaultOp::kListProcesses, 1, true, ERROR_ACCESS_DENIED);

    dialog.ProcessWindowMessage(c.message, c.wparam, 0);
    EXPECT_EQ(host.TakeCalls(), c.calls);
  }
}

}  // namespace
}  // namespace nox::app
