#include "app/scan_report.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "sys/files.h"

namespace nox::app {
namespace {

TEST(ScanReport, FormatsCountersDrivesAndEscapedRemovals) {
  ScanReport report;
  report.mode = 0;
  report.counters = {120, 5, 0, 3, 1, 2, 4, 1, 0};
  report.drives = {{L"E:\\", 2}};
  report.removals = {{L"E:\\a\"b\\autorun.inf", 4, false, L"900150983cd24fb0d6963f7d28e17f72", 4660, false, L""},
                     {L"E:\\\x4E2D.exe", 1, true, L"", 0, false, L""}};
  EXPECT_EQ(FormatScanReport(report),
            "{\"mode\": 0, \"counters\": {\"scanned\": 120, \"found\": 5, \"immunised\": 3, \"repaired\": 1, "
            "\"heuristic\": 2, \"deleted\": 4, \"deferred\": 1}, \"drives\": [{\"root\": \"E:\\\\\", \"type\": 2}], "
            "\"removals\": [{\"path\": \"E:\\\\a\\\"b\\\\autorun.inf\", \"kind\": 4, \"status\": \"deleted\", "
            "\"md5\": \"900150983cd24fb0d6963f7d28e17f72\", \"crc32\": 4660, \"backup\": null}, {\"path\": \"E:\\\\\xE4\xB8\xAD.exe\", "
            "\"kind\": 1, \"status\": \"deferred\", \"md5\": \"\", \"crc32\": 0, \"backup\": null}]}\n");
}

TEST(ScanReport, NamesTheVolumeOfADriveScan) {
  ScanReport report;
  report.mode = 5;
  report.drives = {{L"E:\\", 2}};
  report.volume = ReportVolume{L"E:\\", L"STICK \"A\"", L"1A2B-3C4D", true};
  EXPECT_EQ(FormatScanReport(report),
            "{\"mode\": 5, \"counters\": {\"scanned\": 0, \"found\": 0, \"immunised\": 0, \"repaired\": 0, "
            "\"heuristic\": 0, \"deleted\": 0, \"deferred\": 0}, \"drives\": [{\"root\": \"E:\\\\\", \"type\": 2}], "
            "\"removals\": [], \"volume\": {\"root\": \"E:\\\\\", \"label\": \"STICK \\\"A\\\"\", "
            "\"serial\": \"1A2B-3C4D\", \"interrupted\": true}}\n");
}

TEST(ScanReport, ReplacesWholeOrLeavesAlone) {
  test::TempFolder folder;
  const std::wstring path = folder / L"r.json";
  ASSERT_TRUE(test::WriteTestFile(path, "old"));
  ScanReport report;
  report.mode = 4;
  ASSERT_EQ(WriteScanReport(report, path), kOk);
  EXPECT_EQ(test::ReadTestFile(path), FormatScanReport(report));
  EXPECT_FALSE(sys::PathExists(path + L".tmp"));

  const std::wstring unreachable = folder / L"missing\\r.json";
  EXPECT_TRUE(Failed(WriteScanReport(report, unreachable)));
  EXPECT_FALSE(sys::PathExists(unreachable));
}

}  // namespace
}  // namespace nox::app
