#include "app/drive_scan_notice.h"

#include <gtest/gtest.h>

namespace nox::app {
namespace {

TEST(DriveScanNotice, SaysWhichDriveHowTheScanEndedAndWhatItFound) {
  struct Case {
    ReportVolume volume;
    ScanCounters counters;
    const wchar_t* summary;
    const wchar_t* body;
  };
  const Case cases[] = {
      {{L"E:\\", L"STICK", L"1A2B-3C4D", false},
       {120, 0, 0, 1, 0, 0, 0, 0, 0},
       L"E: (STICK) is clean",
       L"120 files checked, 0 threats found, 0 deleted."},
      {{L"F:\\", L"", L"", false},
       {1, 1, 0, 0, 0, 0, 1, 0, 0},
       L"1 threat found on F:",
       L"1 file checked, 1 threat found, 1 deleted."},
      {{L"E:\\", L"\x4E2D", L"", false},
       {30, 3, 0, 0, 0, 1, 2, 1, 0},
       L"3 threats found on E: (\x4E2D)",
       L"30 files checked, 3 threats found, 2 deleted, 1 at the next start."},
      {{L"E:\\", L"STICK", L"", true},
       {7, 2, 0, 0, 0, 0, 2, 0, 0},
       L"Scan of E: (STICK) interrupted",
       L"7 files checked, 2 threats found, 2 deleted; the drive left or the program stopped before the end."},
  };
  for (const Case& c : cases) {
    const DriveScanNotice notice = DescribeDriveScan(c.volume, c.counters);
    EXPECT_EQ(notice.summary, c.summary);
    EXPECT_EQ(notice.body, c.body);
  }
}

}  // namespace
}  // namespace nox::app
