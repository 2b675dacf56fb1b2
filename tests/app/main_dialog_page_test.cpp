// The main window's page sequences, pushed into a recording host: page ready, the timer tick,
// the end of a request and the closing sequence, each as the whole ordered list of calls. The
// controller is not initialised (no worker runs), so a request that starts stays busy and
// its counters stay 0; the write protection is the real registry's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/process_state.h"
#include "app/recording_host.h"
#include "app/window_messages.h"
#include "log/logger.h"
#include "scan/scan_ids.h"
#include "settings/usb_write_protection.h"
#include "support/install_cleanup.h"
#include "support/temp_folder.h"
#include "sys/os_class.h"
#include "sys/prompts.h"
#include "sys/single_instance.h"

namespace nox::app {
namespace {

using Calls = std::vector<std::wstring>;
using test::RecordingHost;

std::wstring Notice(const std::wstring& sub, const std::wstring& function, const std::wstring& param = L"0") {
  return RecordingHost::Notice(sub, function, param);
}

void ResetProcessState() {
  g_state.silent_mode = false;
  g_state.auto_request = AutoRequest::kNone;
  g_state.update_state = 0;
  g_state.os_class = sys::GetOsClass();
  g_state.first_run_notice.Take();
  g_state.rescue_install_notice.Take();
  g_state.delphi_virus_notice.Take();
}

class MainDialogPageTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    log_->Open(log_path_);
    host_.Attach(&dialog_);
  }
  void TearDown() override {
    static_cast<void>(log_->Close());
    static_cast<void>(ApplyUsbReadOnly(0, sys::GetOsClass()));
    test::RemoveInstallCopy();
    ResetProcessState();
  }

  std::intptr_t Send(std::uint32_t message, std::uintptr_t wparam = 0) {
    return dialog_.ProcessWindowMessage(message, wparam, 0);
  }
  Calls Tick() {
    Send(kWmTimer, kRefreshTimerId);
    return host_.TakeCalls();
  }
  // A tick while idle with nothing set: the states, the version, the update state, the log.
  static Calls IdleTick() {
    return {Notice(L"IsOnlyRead", L"0"), Notice(L"Lnk_Set", L"0"), Notice(L"Udisk_Version", L"0908213"),
            Notice(L"Udisk_UpData", L"0"), Notice(L"LiOther_Btn", L"0")};
  }

  test::TempFolder folder_;
  const std::wstring log_path_ = folder_ / L"Cleaner.log";
  RecordingHost host_;
  sys::SingleInstance instance_;
  const std::shared_ptr<ZLogger> log_ = std::make_shared<ZLogger>();
  CMainDlg dialog_{host_, instance_, log_, L""};
};

TEST_F(MainDialogPageTest, PageReadyWithoutRequestSendsStatesThenVersionWithEmptyParam) {
  Send(kWmPageReady);
  EXPECT_EQ(host_.TakeCalls(), (Calls{Notice(L"IsOnlyRead", L"0"), Notice(L"Lnk_Set", L"0"),
                                      Notice(L"LiOther_Btn", L"0"), Notice(L"Udisk_Version", L"0908213", L"")}));
  EXPECT_FALSE(dialog_.controller().IsBusy());
  EXPECT_EQ(Tick(), IdleTick());
}

TEST_F(MainDialogPageTest, PageReadyWithRequestStartsItInsteadOfTheVersion) {
  for (AutoRequest request : {AutoRequest::kQuickScan, AutoRequest::kOpenUsb, AutoRequest::kFullScan}) {
    SCOPED_TRACE(static_cast<int>(request));
    RecordingHost host;
    CMainDlg dialog(host, instance_, log_, L"");
    g_state.auto_request = request;
    const Calls states = {Notice(L"IsOnlyRead", L"0"), Notice(L"Lnk_Set", L"0"), Notice(L"LiOther_Btn", L"0")};
    dialog.ProcessWindowMessage(kWmPageReady, 0, 0);
    EXPECT_EQ(host.TakeCalls(), states);
    EXPECT_TRUE(dialog.controller().IsBusy());
    // A frame that completes later asks again; the running request refuses it quietly.
    dialog.ProcessWindowMessage(kWmPageReady, 0, 0);
    EXPECT_EQ(host.TakeCalls(), states);
  }
}

TEST_F(MainDialogPageTest, TickFollowsWriteProtectionUpdateStateAndLog) {
  ASSERT_TRUE(Succeeded(ApplyUsbReadOnly(1, g_state.os_class)));
  g_state.update_state = 3;
  *log_ << L"E:\\x.exe";
  log_->Control(kLogEndRecord);
  EXPECT_EQ(Tick(), (Calls{Notice(L"IsOnlyRead", L"1"), Notice(L"Lnk_Set", L"0"),
                           Notice(L"Udisk_Version", L"0908213"), Notice(L"Udisk_UpData", L"3"),
                           Notice(L"LiOther_Btn", L"1")}));
  ASSERT_TRUE(Succeeded(ApplyUsbReadOnly(0, g_state.os_class)));
  EXPECT_EQ(Tick()[0], Notice(L"IsOnlyRead", L"0"));
}

TEST_F(MainDialogPageTest, BusyTickLeadsWithCountersAndSendsEachNoticeOnce) {
  static_cast<ui::CDHtmlEventCallback&>(dialog_).OnElementClick(L"Btn_Start_Scan", L"3", std::nullopt);
  ASSERT_TRUE(dialog_.controller().IsBusy());
  g_state.first_run_notice.Raise();
  g_state.first_run_notice.Raise();
  g_state.rescue_install_notice.Raise();
  g_state.delphi_virus_notice.Raise();
  EXPECT_EQ(Tick(), (Calls{Notice(L"Scan_Info", L"0|0|0|0"), Notice(L"IsOnlyRead", L"0"),
                           Notice(L"Lnk_Set", L"0"), Notice(L"Run_Install", L"0"), Notice(L"Sys_Install", L"0"),
                           Notice(L"Delphi_Virus", L"0"), Notice(L"Udisk_Version", L"0908213"),
                           Notice(L"Udisk_UpData", L"0"), Notice(L"LiOther_Btn", L"0")}));
  Calls second = IdleTick();
  second.insert(second.begin(), Notice(L"Scan_Info", L"0|0|0|0"));
  EXPECT_EQ(Tick(), second);
}

int AcknowledgeNotice(const std::wstring&, const std::wstring&, std::uint32_t) { return sys::kAnswerOk; }

// Switching protection on also installs the program, so both boxes follow.
TEST_F(MainDialogPageTest, WriteProtectionClickShowsOnTheNextTick) {
  sys::SetPromptHandler(AcknowledgeNotice);
  static_cast<ui::CDHtmlEventCallback&>(dialog_).OnElementClick(L"Btn_USB_Status", L"1", std::nullopt);
  sys::SetPromptHandler(nullptr);
  EXPECT_TRUE(host_.TakeCalls().empty());
  const Calls tick = Tick();
  ASSERT_GE(tick.size(), 2u);
  EXPECT_EQ(tick[0], Notice(L"IsOnlyRead", L"1"));
  EXPECT_EQ(tick[1], Notice(L"Lnk_Set", L"1"));
}

TEST_F(MainDialogPageTest, SilentEndOfRequestPushesTheResultThenCloses) {
  g_state.silent_mode = true;
  Send(kWmCommand, kIdScanDone);
  EXPECT_EQ(host_.TakeCalls(), (Calls{Notice(L"Scan_Result", L"0|0|0|0|0|0"), L"Hide()", L"Destroy()",
                                      L"SetEventCallback(null)", L"StopTimer(1)", L"Quit(0)"}));
}

TEST_F(MainDialogPageTest, EndOfRequestInTheWindowRaisesTheDelphiNoticeUnlessTheScanOnlyLooked) {
  const struct {
    bool read_only_scan;
    bool replug_required;
    bool delphi_notice;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "read-only scan " << c.read_only_scan << ", re-plug " << c.replug_required);
    dialog_.controller().SetProtectionFlags(c.read_only_scan, c.replug_required);
    Send(kWmCommand, kIdScanDone);
    EXPECT_EQ(host_.TakeCalls(), Calls{Notice(L"Scan_Result", L"0|0|0|0|0|0")});
    Calls tick = IdleTick();
    if (c.delphi_notice) tick.insert(tick.begin() + 2, Notice(L"Delphi_Virus", L"0"));
    EXPECT_EQ(Tick(), tick);
  }
}

TEST_F(MainDialogPageTest, ClosingHidesDestroysAndQuits) {
  Send(kWmClose);
  EXPECT_EQ(host_.TakeCalls(),
            (Calls{L"Hide()", L"Destroy()", L"SetEventCallback(null)", L"StopTimer(1)", L"Quit(0)"}));
}

}  // namespace
}  // namespace nox::app
