// The scan controller against the real drives of the test environment (E: removable, and on
// Linux F: fixed), with its collaborators' substitutes counting every file they walk. Prompts
// go to a handler that records them and can hold the worker inside one, which is how a test
// catches the worker in the middle of a request.
#include "scan/scan_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "support/sleepers.h"
#include "support/temp_folder.h"
#include "support/test_drives.h"
#include "support/test_environment.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/prompts.h"

namespace nox {
namespace {

// File content the file check examines (it skips files under 1,025 bytes).
std::string CheckedContent(const char* head) { return std::string(head) + std::string(2000, ' '); }

// Guards every wait, so that a worker that never reports fails its test instead of hanging the run.
constexpr auto kPatience = std::chrono::seconds(30);

class RecordingSink : public RequestDoneSink {
 public:
  void PostCommand(std::uint32_t command_id) override {
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(command_id);
    }
    changed_.notify_all();
  }
  bool WaitForCommands(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return commands_.size() >= n; });
  }
  std::vector<std::uint32_t> commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint32_t> commands_;
};

// The prompt handler's state: what was shown, and a gate that can hold the asking thread.
struct Prompts {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::wstring> texts;
  std::vector<std::uint32_t> styles;
  bool hold = false;
  bool removal_finished = false;  // set by the asking thread when its prompt step is over
};
Prompts g_prompts;

int RecordPrompt(const std::wstring& text, const std::wstring&, std::uint32_t style) {
  std::unique_lock lock(g_prompts.mutex);
  g_prompts.texts.push_back(text);
  g_prompts.styles.push_back(style);
  g_prompts.changed.notify_all();
  g_prompts.changed.wait(lock, [] { return !g_prompts.hold; });
  g_prompts.removal_finished = true;
  return sys::kAnswerNo;
}

class ScanControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(g_prompts.mutex);
      g_prompts.texts.clear();
      g_prompts.styles.clear();
      g_prompts.hold = false;
      g_prompts.removal_finished = false;
    }
    sys::SetPromptHandler(RecordPrompt);
    ASSERT_EQ(controller_.Init(&sink_), kOk);
  }
  void TearDown() override {
    Release();
    static_cast<void>(controller_.Shutdown());
    sys::SetPromptHandler(nullptr);
  }

  void HoldPrompts() {
    std::lock_guard lock(g_prompts.mutex);
    g_prompts.hold = true;
  }
  void Release() {
    {
      std::lock_guard lock(g_prompts.mutex);
      g_prompts.hold = false;
    }
    g_prompts.changed.notify_all();
  }
  bool WaitForPrompt() {
    std::unique_lock lock(g_prompts.mutex);
    return g_prompts.changed.wait_for(lock, kPatience, [] { return !g_prompts.texts.empty(); });
  }
  std::vector<std::wstring> PromptTexts() {
    std::lock_guard lock(g_prompts.mutex);
    return g_prompts.texts;
  }

  // Runs one request to its end and returns the counters the window would read then.
  ScanCounters Run(std::int32_t mode) {
    const std::size_t before = sink_.commands().size();
    EXPECT_EQ(controller_.StartRequest(mode), kOk);
    EXPECT_TRUE(sink_.WaitForCommands(before + 1));
    ScanCounters counters{};
    static_cast<void>(controller_.GetCounters(&counters));
    return counters;
  }

  // A few files on the removable drive, one of them a folder down, each large enough for the
  // file check to examine and count it.
  void FillRemovableDrive() {
    ASSERT_TRUE(test::WriteTestFile(usb_ / L"a.txt", CheckedContent("a")));
    ASSERT_TRUE(test::WriteTestFile(usb_ / L"b.exe", CheckedContent("MZ")));
    ASSERT_EQ(sys::MakeDirectory(usb_ / L"sub"), kOk);
    ASSERT_TRUE(test::WriteTestFile(usb_ / L"sub\\c.doc", CheckedContent("c")));
  }

  test::TempFolder usb_{test::RemovableTestRoot()};
  RecordingSink sink_;
  ScanController controller_{ChangeMode::kMake, std::make_shared<ZLogger>()};
};

TEST_F(ScanControllerTest, EveryRequestEndsWithTheDoneCommandAndFinalCounters) {
  FillRemovableDrive();
  const ScanCounters quick = Run(kModeQuickScan);
  EXPECT_GE(quick[kCounterScanned], 3);
  EXPECT_FALSE(controller_.IsBusy());
  // The counters stay as the request left them until the next one starts.
  ScanCounters later{};
  static_cast<void>(controller_.GetCounters(&later));
  EXPECT_EQ(later, quick);

  // A mode outside 0-4 runs nothing but still zeroes the counters and ends normally.
  const ScanCounters nothing = Run(5);
  EXPECT_EQ(nothing, ScanCounters{});
  EXPECT_EQ(sink_.commands(), (std::vector<std::uint32_t>{kIdScanDone, kIdScanDone}));
  EXPECT_TRUE(PromptTexts().empty());
}

TEST_F(ScanControllerTest, ARequestWhileBusyIsRefusedAndTheRunningOneGoesOn) {
  FillRemovableDrive();
  controller_.SetProtectionFlags(false, true);
  HoldPrompts();
  ASSERT_EQ(controller_.StartRequest(kModeOpenRemovableDrives), kOk);
  ASSERT_TRUE(WaitForPrompt());
  EXPECT_TRUE(controller_.IsBusy());
  EXPECT_EQ(controller_.StartRequest(kModeQuickScan), kFail);
  Release();
  ASSERT_TRUE(sink_.WaitForCommands(1));
  ScanCounters counters{};
  static_cast<void>(controller_.GetCounters(&counters));
  // The USB request ended at its re-plug notice; the refused quick scan never walked E:.
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_EQ(sink_.commands().size(), 1u);
  // Once idle, requests are taken again.
  EXPECT_GE(Run(kModeQuickScan)[kCounterScanned], 3);
}

TEST_F(ScanControllerTest, AStopEndsTheRequestAtItsNextCheckAndIsClearedAfterIt) {
  FillRemovableDrive();
  // A stop asked while idle stays set, so the next request sees it at its first check.
  static_cast<void>(controller_.RequestStop());
  EXPECT_EQ(Run(kModeQuickScan)[kCounterScanned], 0);
  EXPECT_GE(Run(kModeQuickScan)[kCounterScanned], 3);
}

TEST_F(ScanControllerTest, FullScanAlsoWalksFixedDrivesUnlessStopped) {
  if (!test::OnlyTestDrivesPresent()) GTEST_SKIP() << "a full scan here would walk the host's own drives";
  FillRemovableDrive();
  test::TempFolder fixed(test::FixedTestRoot());
  ASSERT_TRUE(test::WriteTestFile(fixed / L"x.bin", CheckedContent("x")));
  ASSERT_TRUE(test::WriteTestFile(fixed / L"y.bin", CheckedContent("y")));
  const std::int32_t quick = Run(kModeQuickScan)[kCounterScanned];
  EXPECT_EQ(Run(kModeFullScanWriteProtect)[kCounterScanned], quick + 2);
  // Stopped in the removable drives, the full scan does not go on to the fixed ones.
  static_cast<void>(controller_.RequestStop());
  EXPECT_EQ(Run(kModeFullScan)[kCounterScanned], 0);
}

// An empty removable root whose immunisation fails (a write-protected stick) is walked to its
// end, and the quick scan goes on to the processes. The faults make every listing report a
// folder with no entries, as an empty root reports itself, and every folder creation a
// write-protected disk, neither of which a test can make of the real drives.
TEST_F(ScanControllerTest, QuickScanGoesOnToTheProcessesPastAnEmptyWriteProtectedStick) {
  test::Sleepers sleepers;
  ASSERT_NE(sleepers.Start(usb_ / L"noxquickscan.exe"), 0u);
  const sys::ScopedFault empty(sys::FaultOp::kListDirectory, 1, true, win32_error::kFileNotFound);
  const sys::ScopedFault write_protected(sys::FaultOp::kCreateDirectory, 1, true, win32_error::kWriteProtect);

  const ScanCounters counters = Run(kModeQuickScan);

  EXPECT_EQ(counters[kCounterImmunised], 0);
  // Nothing on the drives can be listed: only the process scan checks a file, the running program.
  EXPECT_GE(counters[kCounterScanned], 1);
}

TEST_F(ScanControllerTest, UsbRequestAfterProtectionChangeAsksForReplugAndScansNothing) {
  FillRemovableDrive();
  controller_.SetProtectionFlags(false, true);
  const ScanCounters counters = Run(kModeOpenRemovableDrives);
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_EQ(PromptTexts(), std::vector<std::wstring>{L"请重新插拔U盘生效。"});
  EXPECT_EQ(g_prompts.styles, std::vector<std::uint32_t>{sys::kPromptOk | sys::kPromptIconWarning});
  // A device removal is the re-plug it waited for.
  static_cast<void>(controller_.PruneArrivedDrives());
  EXPECT_FALSE(controller_.ReplugAwaited());
}

TEST_F(ScanControllerTest, UsbRequestWithoutRemovableDriveSaysSo) {
  test::ScopedNoRemovableDrive no_usb;
  if (!no_usb.active()) GTEST_SKIP() << "the removable test drive cannot be taken away here";
  const ScanCounters counters = Run(kModeOpenRemovableDrives);
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_EQ(PromptTexts(), std::vector<std::wstring>{L"您的电脑没有插入U盘。"});
}

TEST_F(ScanControllerTest, ShutdownLetsTheStepInProgressFinishWhole) {
  controller_.SetProtectionFlags(false, true);
  HoldPrompts();
  ASSERT_EQ(controller_.StartRequest(kModeOpenRemovableDrives), kOk);
  ASSERT_TRUE(WaitForPrompt());

  // The worker is inside a step (held in its prompt, standing in for a removal in progress).
  std::atomic<bool> shutdown_returned{false};
  bool finished_before_return = false;
  Status shutdown = kFail;
  std::thread window([&] {
    shutdown = controller_.Shutdown();
    std::lock_guard lock(g_prompts.mutex);
    finished_before_return = g_prompts.removal_finished;
    shutdown_returned = true;
  });
  // A shutdown that did not wait for the worker would be back by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(shutdown_returned);
  Release();
  window.join();
  EXPECT_EQ(shutdown, kOk);
  EXPECT_TRUE(finished_before_return);
  // The window was forgotten first: nothing is reported to a window being destroyed.
  EXPECT_TRUE(sink_.commands().empty());
}

TEST(ScanCountersTest, EachTallyGoesToItsOwnCounter) {
  ScanTally tally;
  ++tally.scanned;
  tally.found += 2;
  ++tally.repaired;
  ++tally.heuristic;
  ++tally.deleted;
  ++tally.deferred;
  tally.immunised += 4;
  EXPECT_EQ(CountersOf(tally), (ScanCounters{1, 2, 0, 4, 1, 1, 1, 1, 0}));
  tally.Clear();
  EXPECT_EQ(CountersOf(tally), ScanCounters{});
}

}  // namespace
}  // namespace nox
