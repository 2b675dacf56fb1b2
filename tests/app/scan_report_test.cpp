#include "app/scan_report.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/temp_folder.h"
#include "log/json_text.h"
#include "sys/folder_drives.h"
#include "sys/files.h"

namespace nox::app {
namespace {

TEST(ScanReport, FormatsCountersDrivesAndEscapedRemovals) {
  ScanReport report;
  report.mode = 0;
  report.counters = {120, 5, 0, 3, 1, 2, 4, 1, 0};
  report.drives = {{L"E:\\", sys::DriveType::kRemovable}};
  report.removals = {{L"E:\\a\"b\\autorun.inf", 4, RemovalStatus::kDeleted, L"900150983cd24fb0d6963f7d28e17f72", 4660, L"", L""},
                     {L"E:\\\x4E2D.exe", 1, RemovalStatus::kDeferred, L"", 0, L"", L""},
                     {L"E:\\x.vbs", 12, RemovalStatus::kDeleted, L"", 0, L"E:\\b\\p.bak", L"E:\\Photos.lnk"}};
  EXPECT_EQ(FormatScanReport(report),
            "{\"mode\": 0, \"counters\": {\"scanned\": 120, \"found\": 5, \"immunised\": 3, \"repaired\": 1, "
            "\"heuristic\": 2, \"deleted\": 4, \"deferred\": 1}, \"drives\": [{\"root\": \"E:\\\\\", \"type\": 2}], "
            "\"removals\": [{\"path\": \"E:\\\\a\\\"b\\\\autorun.inf\", \"kind\": 4, \"kind_name\": \"autorun\", "
            "\"status\": \"deleted\", \"md5\": \"900150983cd24fb0d6963f7d28e17f72\", \"crc32\": 4660, \"backup\": null}, "
            "{\"path\": \"E:\\\\\xE4\xB8\xAD.exe\", \"kind\": 1, \"kind_name\": \"signature\", \"status\": \"deferred\", "
            "\"md5\": \"\", \"crc32\": 0, \"backup\": null}, {\"path\": \"E:\\\\x.vbs\", \"kind\": 12, "
            "\"kind_name\": \"shortcut-payload\", \"status\": \"deleted\", \"md5\": \"\", \"crc32\": 0, "
            "\"backup\": \"E:\\\\b\\\\p.bak\", \"lure\": \"E:\\\\Photos.lnk\"}]}\n");
}

TEST(ScanReport, NamesWhatBecameOfEachRemoval) {
  const struct {
    const char* text;
    RemovalStatus status;
  } cases[] = {{"deleted", RemovalStatus::kDeleted},       {"deferred", RemovalStatus::kDeferred},
               {"kept", RemovalStatus::kKept},             {"read-only", RemovalStatus::kWriteProtected},
               {"too-large", RemovalStatus::kTooLarge},    {"failed", RemovalStatus::kFailed}};
  for (const auto& c : cases) {
    ScanReport report;
    report.removals = {{L"E:\\x.exe", 1, c.status, L"", 0, L"", L""}};
    const std::string text = FormatScanReport(report);
    EXPECT_NE(text.find(std::string("\"status\": \"") + c.text + "\""), std::string::npos) << text;
  }
}

TEST(ScanReport, NamesTheVolumeOfADriveScan) {
  ScanReport report;
  report.mode = 5;
  report.drives = {{L"E:\\", sys::DriveType::kRemovable}};
  report.volume = ReportVolume{L"E:\\", L"STICK \"A\"", L"1A2B-3C4D", true};
  EXPECT_EQ(FormatScanReport(report),
            "{\"mode\": 5, \"counters\": {\"scanned\": 0, \"found\": 0, \"immunised\": 0, \"repaired\": 0, "
            "\"heuristic\": 0, \"deleted\": 0, \"deferred\": 0}, \"drives\": [{\"root\": \"E:\\\\\", \"type\": 2}], "
            "\"removals\": [], \"volume\": {\"root\": \"E:\\\\\", \"label\": \"STICK \\\"A\\\"\", "
            "\"serial\": \"1A2B-3C4D\", \"interrupted\": true}}\n");
}

TEST(ScanReport, DryRunListsItsActionsWithRenameTargetsAndNullKinds) {
  ScanReport report;
  report.dry_run = true;
  report.actions = {{PlannedActionType::kDelete, L"E:\\w\"x.exe", L"", 1, "signature match"},
                    {PlannedActionType::kRename, L"E:\\a b", L"E:\\a", std::nullopt, "disguised folder name"},
                    {PlannedActionType::kEndProcess, L"E:\\\x4E2D.exe", L"", 1, "runs the threat"}};
  const std::string text = FormatScanReport(report);
  EXPECT_NE(text.find("\"removals\": [], \"dry_run\": true, \"actions\": ["
                      "{\"action\": \"delete\", \"path\": \"E:\\\\w\\\"x.exe\", \"kind\": 1, \"kind_name\": \"signature\", "
                      "\"reason\": \"signature match\"}, "
                      "{\"action\": \"rename\", \"path\": \"E:\\\\a b\", \"target\": \"E:\\\\a\", \"kind\": null, "
                      "\"reason\": \"disguised folder name\"}, "
                      "{\"action\": \"end-process\", \"path\": \"E:\\\\\xE4\xB8\xAD.exe\", \"kind\": 1, \"kind_name\": \"signature\", "
                      "\"reason\": \"runs the threat\"}]}\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(FormatPlannedAction(report.actions[1]), L"rename      E:\\a b -> E:\\a  (disguised folder name)");
  EXPECT_EQ(FormatPlannedAction(report.actions[0]), L"delete      E:\\w\"x.exe  (signature match, kind 1)");

  report.dry_run = false;
  EXPECT_EQ(FormatScanReport(report).find("actions"), std::string::npos) << "a real run's report is as before";
}

TEST(ScanReport, ReplacesWholeOrLeavesAlone) {
  test::TempFolder folder;
  const std::wstring path = folder / L"r.json";
  ASSERT_TRUE(test::WriteTestFile(path, "old"));
  ScanReport report;
  report.mode = 4;
  ASSERT_EQ(WriteScanReport(report, path), kOk);
  const std::string written = test::ReadTestFile(path);
  EXPECT_EQ(written.substr(0, written.find(", \"time\"")) + "}\n", FormatScanReport(report));
  EXPECT_FALSE(sys::PathExists(path + L".tmp"));

  const std::wstring unreachable = folder / L"missing\\r.json";
  EXPECT_TRUE(Failed(WriteScanReport(report, unreachable)));
  EXPECT_FALSE(sys::PathExists(unreachable));
}

TEST(ScanReport, WrittenReportsNameTimeBuildFoldersAndReasons) {
  test::TempFolder folder;
  const std::wstring path = folder / L"r.json";
  ScanReport report;
  report.drives = {{L"E:\\", sys::DriveType::kRemovable}};
  report.removals = {{L"E:\\x.exe", 1, RemovalStatus::kDeleted, L"", 0, L"", L""}};
  report.shown_paths = true;
  ASSERT_EQ(WriteScanReport(report, path), kOk);
  const std::string text = test::ReadTestFile(path);
  EXPECT_TRUE(std::regex_search(text, std::regex(", \"time\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\", \"build\": \"" NOX_PROGRAM_BUILD
                                                 "\"}\n$")))
      << text;
  // The folder as the user knows it: the host's on Linux, the drive's root on Windows.
  std::string folder_text = "\"folder\": ";
  AppendJsonString(folder_text, sys::ShownPath(L"E:\\"));
  EXPECT_NE(text.find(folder_text), std::string::npos) << text;
  EXPECT_NE(text.find("\"reason\": \"signature match\", \"host_path\": \""), std::string::npos) << text;
}

}  // namespace
}  // namespace nox::app
