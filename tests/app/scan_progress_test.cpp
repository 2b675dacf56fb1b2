// The progress line's text and the count of files to check, on real folders.
#include "app/scan_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/checked_file_count.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "support/temp_folder.h"

namespace nox::app {
namespace {

TEST(ScanProgressTest, ByteCountsUseBinaryUnits) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KiB"}, {1536, "1.5 KiB"},
               {5 * 1024 * 1024, "5.0 MiB"}, {3LL << 30, "3.0 GiB"}, {-7, "0 B"}};
  for (const auto& c : cases) EXPECT_EQ(FormatByteCount(c.bytes), c.text) << c.bytes;
}

TEST(ScanProgressTest, LinesShowWhatIsKnown) {
  ProgressSample running;
  running.mode = 4;
  running.drive = L'E';
  running.files = 25;
  running.bytes = 2 * 1024 * 1024;
  running.found = 3;
  running.deleted = 2;
  running.elapsed_ms = 2000;

  ProgressSample counted = running;
  counted.files_to_check = 100;
  ProgressSample finished = counted;
  finished.finished = true;
  ProgressSample overrun = counted;
  overrun.files_to_check = 10;
  ProgressSample before_walk;
  before_walk.mode = 1;
  before_walk.files_to_check = 0;

  const struct {
    const ProgressSample* sample;
    const char* text;
  } cases[] = {
      {&running, "USB scan E:  25 files checked, 2.0 MiB  found 3, deleted 2  1.0 MiB/s"},
      {&counted, "USB scan E:  25 files checked, 2.0 MiB  found 3, deleted 2  1.0 MiB/s  25%, 0:06 left"},
      {&finished, "USB scan E:  25 files checked, 2.0 MiB  found 3, deleted 2  1.0 MiB/s  done in 0:02"},
      // More files checked than counted: never past 99% before the end.
      {&overrun, "USB scan E:  25 files checked, 2.0 MiB  found 3, deleted 2  1.0 MiB/s  99%, 0:00 left"},
      {&before_walk, "full scan  0 files checked, 0 B  found 0, deleted 0  99%"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgress(*c.sample, 200), c.text);
}

TEST(ScanProgressTest, LinesNeverReachTheLastColumn) {
  ProgressSample sample;
  sample.files_to_check = 5;
  EXPECT_EQ(FormatProgress(sample, 12), "0 files che");
  EXPECT_EQ(FormatProgress(sample, 12).size(), 11u);
}

TEST(ScanProgressTest, NarrowLinesKeepThePercentageAndTimeLeftAndCutTheDriveNameFirst) {
  ProgressSample sample;
  sample.mode = 5;
  sample.drive = L'D';
  sample.drive_name = "/media/someone/A STICK WITH A LONG NAME";
  sample.files = 1234;
  sample.bytes = 3 * 1024 * 1024;
  sample.found = 2;
  sample.deleted = 1;
  sample.elapsed_ms = 3000;
  sample.files_to_check = 4936;
  const struct {
    std::size_t columns;
    const char* text;
  } cases[] = {
      {200, "drive scan D: /media/someone/A STICK WITH A LONG NAME  1234 files checked, 3.0 MiB  found 2, deleted 1  "
            "1.0 MiB/s  25%, 0:09 left"},
      {80, "drive scan D:  1234 files checked, 3.0 MiB  found 2, deleted 1  25%, 0:09 left"},
      {40, "D:  1234 files checked  25%, 0:09 left"},
  };
  for (const auto& c : cases) {
    const std::string line = FormatProgress(sample, c.columns);
    EXPECT_EQ(line, c.text) << c.columns;
    EXPECT_LT(line.size(), c.columns);
  }
}

TEST(CheckedFileCountTest, CountsFilesInTheCheckedSizeWindowBelowEveryRoot) {
  test::TempFolder first;
  test::TempFolder second;
  const std::string checked(2000, 'x');
  ASSERT_TRUE(test::WriteTestFile(first / L"a.exe", checked));
  ASSERT_TRUE(test::WriteTestFile(first / L"small.txt", "too small to check"));
  ASSERT_EQ(sys::MakeDirectory(first / L"deep"), kOk);
  ASSERT_EQ(sys::MakeDirectory(first / L"deep\\deeper"), kOk);
  ASSERT_TRUE(test::WriteTestFile(first / L"deep\\deeper\\b.doc", checked));
  ASSERT_TRUE(test::WriteTestFile(second / L"c.exe", checked));

  std::atomic<bool> abandon{false};
  const DriveList drives = {{first.path() + L"\\", sys::DriveType::kRemovable},
                            {second.path(), sys::DriveType::kRemovable}};
  EXPECT_EQ(CheckedFileCount::Count(drives, abandon), 3);
  abandon = true;
  EXPECT_EQ(CheckedFileCount::Count(drives, abandon), 0);

  CheckedFileCount count;
  EXPECT_EQ(count.Total(), -1);
  count.Start(drives);
  // The count ends by itself; its total appears once it has.
  while (count.Total() < 0) sys::SleepMilliseconds(5);
  EXPECT_EQ(count.Total(), 3);
  count.Start({{second.path(), sys::DriveType::kRemovable}});
  count.Abandon();
  EXPECT_TRUE(count.Total() == -1 || count.Total() == 1);
}

}  // namespace
}  // namespace nox::app
