#include "app/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nox::app {
namespace {

struct SwitchCase {
  std::vector<std::wstring> arguments;
  bool silent;
  AutoRequest request;
};

TEST(Switches, ExactCaseSensitiveFirstMatchWins) {
  const SwitchCase cases[] = {
      {{L"noxwatch"}, false, AutoRequest::kNone},
      {{L"noxwatch", L"/F"}, false, AutoRequest::kNone},
      {{L"noxwatch", L"/f"}, false, AutoRequest::kQuickScan},
      {{L"noxwatch", L"/a", L"/f"}, false, AutoRequest::kFullScan},
      {{L"noxwatch", L"/usb", L"/a"}, false, AutoRequest::kOpenUsb},
      {{L"noxwatch", L"/s", L"/a"}, true, AutoRequest::kFullScan},
      {{L"noxwatch", L"/ff", L"-f", L"/S"}, false, AutoRequest::kNone},
      {{L"/f"}, false, AutoRequest::kNone},  // the program's own name is never a switch
      // The report's file name is never taken for a switch.
      {{L"noxwatch", L"/report", L"/f", L"/a"}, false, AutoRequest::kFullScan},
      {{L"noxwatch", L"/report", L"/s"}, false, AutoRequest::kNone},
  };
  for (const SwitchCase& c : cases) {
    AutoRequest request = AutoRequest::kNone;
    const bool set = ParseScanSwitches(c.arguments, &request);
    EXPECT_EQ(request, c.request) << c.arguments.size();
    EXPECT_EQ(set, c.request != AutoRequest::kNone);
    EXPECT_EQ(HasSilentSwitch(c.arguments), c.silent);
  }
}

TEST(Switches, DryRunIsAnExactSwitchOutsideTheReportsName) {
  EXPECT_TRUE(HasDryRunSwitch({L"noxwatch", L"/dryrun", L"/f"}));
  EXPECT_TRUE(HasDryRunSwitch({L"noxwatch", L"/f", L"/report", L"r.json", L"/dryrun"}));
  EXPECT_FALSE(HasDryRunSwitch({L"noxwatch", L"/f", L"/DryRun", L"-dryrun"}));
  EXPECT_FALSE(HasDryRunSwitch({L"noxwatch", L"/f", L"/report", L"/dryrun"}));
  EXPECT_FALSE(HasDryRunSwitch({L"/dryrun", L"/f"}));
}

TEST(Switches, ReportPath) {
  std::wstring path;
  EXPECT_EQ(FindReportPath({L"noxwatch", L"/s", L"/f"}, &path), ReportSwitch::kAbsent);
  EXPECT_EQ(FindReportPath({L"noxwatch", L"/s", L"/report", L"r.json", L"/f"}, &path), ReportSwitch::kGiven);
  EXPECT_EQ(path, L"r.json");
  EXPECT_EQ(FindReportPath({L"noxwatch", L"/f", L"/report"}, &path), ReportSwitch::kMissingPath);
}

TEST(Switches, ThreadCount) {
  const struct {
    std::vector<std::wstring> arguments;
    ThreadsSwitch found;
    int threads;
  } cases[] = {
      {{L"noxwatch", L"/s", L"/a"}, ThreadsSwitch::kAbsent, 0},
      {{L"noxwatch", L"/threads", L"1", L"/s", L"/a"}, ThreadsSwitch::kGiven, 1},
      {{L"noxwatch", L"/s", L"/a", L"/threads", L"4"}, ThreadsSwitch::kGiven, 4},
      {{L"noxwatch", L"/s", L"/a", L"/threads"}, ThreadsSwitch::kInvalid, 0},
      {{L"noxwatch", L"/threads", L"5"}, ThreadsSwitch::kInvalid, 0},
      {{L"noxwatch", L"/threads", L"0"}, ThreadsSwitch::kInvalid, 0},
      {{L"noxwatch", L"/threads", L"02"}, ThreadsSwitch::kInvalid, 0},
      {{L"noxwatch", L"/threads", L"-1"}, ThreadsSwitch::kInvalid, 0},
      {{L"noxwatch", L"/threads", L"two"}, ThreadsSwitch::kInvalid, 0},
      {{L"noxwatch", L"/threads", L"/a"}, ThreadsSwitch::kInvalid, 0},
  };
  for (const auto& c : cases) {
    int threads = 0;
    EXPECT_EQ(FindThreadsSwitch(c.arguments, 4, &threads), c.found) << c.arguments.size();
    EXPECT_EQ(threads, c.threads) << c.arguments.size();
  }
}

TEST(Switches, ModesOfAutomaticRequests) {
  EXPECT_EQ(ScanModeOf(AutoRequest::kQuickScan), 0);
  EXPECT_EQ(ScanModeOf(AutoRequest::kOpenUsb), 4);
  EXPECT_EQ(ScanModeOf(AutoRequest::kFullScan), 1);
}

}  // namespace
}  // namespace nox::app
