// The desktop notice of each drive scan, in both languages: whole sentences with their values
// put in, whatever a drive's label holds.
#include "app/drive_scan_notice.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/catalogue.h"

namespace nox::app {
namespace {

struct Case {
  ReportVolume volume;
  ScanCounters counters;
  const wchar_t* summary;
  const wchar_t* body;
};

void ExpectNotices(sys::Language language, const std::vector<Case>& cases) {
  text::UseLanguage(language);
  for (const Case& c : cases) {
    const DriveScanNotice notice = DescribeDriveScan(c.volume, c.counters);
    EXPECT_EQ(notice.summary, c.summary);
    EXPECT_EQ(notice.body, c.body);
  }
  text::UseLanguage(sys::Language::kChinese);
}

TEST(DriveScanNotice, SaysWhichDriveHowTheScanEndedAndWhatItFound) {
  ExpectNotices(sys::Language::kEnglish, {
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
      {{L"E:\\", L"{1}{2}", L"", true},
       {7, 2, 0, 0, 0, 1, 1, 1, 0},
       L"Scan of E: ({1}{2}) interrupted",
       L"7 files checked, 2 threats found, 1 deleted, 1 at the next start; the drive left or the program stopped "
       L"before the end."},
  });
}

TEST(DriveScanNotice, InChineseTooWholeSentencesWithTheirValues) {
  ExpectNotices(sys::Language::kChinese, {
      {{L"E:\\", L"STICK", L"", false},
       {120, 0, 0, 1, 0, 0, 0, 0, 0},
       L"E: (STICK)没有病毒",
       L"已检查120个文件，发现0个病毒，已删除0个。"},
      {{L"F:\\", L"", L"", false},
       {30, 3, 0, 0, 0, 1, 2, 1, 0},
       L"在F:上发现3个病毒",
       L"已检查30个文件，发现3个病毒，已删除2个，1个将在下次启动时删除。"},
      {{L"E:\\", L"STICK", L"", true},
       {7, 2, 0, 0, 0, 0, 2, 0, 0},
       L"E: (STICK)的扫描被中断",
       L"已检查7个文件，发现2个病毒，已删除2个；扫描结束前U盘已拔出或程序已停止。"},
  });
}

}  // namespace
}  // namespace nox::app
