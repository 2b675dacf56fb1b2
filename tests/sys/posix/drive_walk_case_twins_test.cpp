// The deep walk on Linux with names that differ only in case, which a case-sensitive file system
// keeps apart and the drive layer cannot make (it finds an existing name without regard to
// case, as Windows does): each entry is reached by the name it was listed under.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>

#include "clean/disinfection_fixture.h"
#include "clean/usb_drive_cleaner.h"
#include "support/posix/host_path_of.h"
#include "sys/codepage.h"

namespace nox::test {
namespace {

using DriveWalkCaseTwinsTest = DisinfectionTest;

TEST_F(DriveWalkCaseTwinsTest, ThreatsBesideTwinsAreCheckedByTheirListedNames) {
  const std::string threat(2048, 't');
  const std::string harmless(2048, 'h');
  scan_.detector.AddCrc(CrcOfText(threat));
  MakeFolder(L"sub");
  const std::string sub = HostPathOf(root_ / L"sub");
  // A threat beside a harmless twin, and a folder holding a threat beside an empty twin.
  std::ofstream(sub + "/V.TXT") << threat;
  std::ofstream(sub + "/v.txt") << harmless;
  ASSERT_EQ(mkdir((sub + "/Z").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((sub + "/z").c_str(), 0777), 0);
  std::ofstream(sub + "/Z/threat.bin") << threat;

  EXPECT_EQ(cleaner_.WalkFolder(Root(), sys::DriveType::kRemovable), kOk);

  EXPECT_EQ(ListedNames(root_ / L"sub\\*"), (std::set<std::wstring>{L"v.txt", L"Z", L"z"}));
  EXPECT_EQ(ReadTestFile(root_ / L"sub\\v.txt"), harmless);
  EXPECT_TRUE(ListedNames(root_ / L"sub\\Z\\*").empty());
  EXPECT_EQ(Counter(kCounterFound), 2);
  // The log shows the names as listed.
  EXPECT_NE(Log().find(sys::WideToUtf8(root_ / L"sub\\V.TXT")), std::string::npos) << Log();
  EXPECT_NE(Log().find(sys::WideToUtf8(root_ / L"sub\\Z\\threat.bin")), std::string::npos) << Log();
}

}  // namespace
}  // namespace nox::test
