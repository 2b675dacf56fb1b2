// How drive paths reach the Linux file system: case fallback, links that leave the drive,
// volumes mounted inside a drive, and the fault seam.
#include "sys/posix/host_path.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/dir_list.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox::sys::posix {
namespace {

// A test folder on the removable drive, with its host path.
class HostPathTest : public testing::Test {
 protected:
  void SetUp() override {
    HostPath host;
    ASSERT_TRUE(ResolveHostPath(folder_.path(), &host));
    host_ = host.path;
  }

  test::TempFolder folder_{test::RemovableTestRoot()};
  std::string host_;
};

TEST_F(HostPathTest, FallsBackToACaseInsensitiveMatch) {
  ASSERT_EQ(mkdir((host_ + "/AutoRun.INF").c_str(), 0777), 0);
  std::ofstream(host_ + "/AutoRun.INF/Open.Exe") << "x";
  HostPath host;
  ASSERT_TRUE(ResolveHostPath(folder_ / L"autorun.inf\\OPEN.EXE", &host));
  EXPECT_TRUE(host.exists);
  EXPECT_EQ(host.path, host_ + "/AutoRun.INF/Open.Exe");
  EXPECT_EQ(test::ListedNames(folder_ / L"AUTORUN.INF\\*"), std::set<std::wstring>{L"Open.Exe"});

  // A new name keeps the spelling it was given, in the folder as the disk spells it.
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"AUTORUN.inf\\New.Txt", "n"));
  EXPECT_EQ(access((host_ + "/AutoRun.INF/New.Txt").c_str(), F_OK), 0);
}

// Names found without regard to case are remembered per folder; what happens to the folder
// in between (another spelling, a new name, a removal) must show at the next lookup at once.
TEST_F(HostPathTest, CaseInsensitiveLookupsSeeEveryChangeOfTheFolder) {
  ASSERT_EQ(mkdir((host_ + "/DCIM").c_str(), 0777), 0);
  std::ofstream(host_ + "/DCIM/IMG_1.JPG") << "1";
  std::ofstream(host_ + "/DCIM/IMG_2.JPG") << "2";
  const auto spelled = [&](const wchar_t* name) {
    HostPath host;
    return ResolveHostPath(folder_ / (std::wstring(L"dcim\\") + name), &host) && host.exists ? host.path.substr(host_.size()) : "";
  };
  EXPECT_EQ(spelled(L"img_1.jpg"), "/DCIM/IMG_1.JPG");
  EXPECT_EQ(spelled(L"img_2.jpg"), "/DCIM/IMG_2.JPG");

  ASSERT_EQ(rename((host_ + "/DCIM/IMG_1.JPG").c_str(), (host_ + "/DCIM/Img_1.jpg").c_str()), 0);
  std::ofstream(host_ + "/DCIM/IMG_3.JPG") << "3";
  ASSERT_EQ(unlink((host_ + "/DCIM/IMG_2.JPG").c_str()), 0);
  EXPECT_EQ(spelled(L"img_1.jpg"), "/DCIM/Img_1.jpg");
  EXPECT_EQ(spelled(L"img_3.jpg"), "/DCIM/IMG_3.JPG");
  EXPECT_EQ(spelled(L"img_2.jpg"), "");
}

TEST_F(HostPathTest, NamesThatAreNotUtf8RoundTrip) {
  std::ofstream(host_ + "/bad\xff name") << "x";
  const std::set<std::wstring> names = test::ListedNames(folder_ / L"*");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(GetAttributes(folder_ / *names.begin()) & kAttrDirectory, 0u);
  EXPECT_EQ(HostNameOf(WideNameOf("caf\xc3\xa9")), "caf\xc3\xa9");
  EXPECT_EQ(WideNameOf("caf\xc3\xa9"), L"caf\u00e9");
}

TEST_F(HostPathTest, LinksOutOfTheDriveAreReportedNotFollowed) {
  test::TempFolder outside;  // on the reserved letter, outside every drive
  HostPath out;
  ASSERT_TRUE(ResolveHostPath(outside.path(), &out));
  std::ofstream(out.path + "/secret.txt") << "secret";
  ASSERT_EQ(symlink(out.path.c_str(), (host_ + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((out.path + "/secret.txt").c_str(), (host_ + "/filelink").c_str()), 0);

  EXPECT_EQ(GetAttributes(folder_ / L"dirlink"), kAttrReparsePoint | kAttrDirectory);
  EXPECT_EQ(GetAttributes(folder_ / L"filelink"), kAttrReparsePoint);
  EXPECT_FALSE(File::Open(folder_ / L"filelink", FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting).IsOpen());
  EXPECT_EQ(LastError(), win32_error::kAccessDenied);
  EXPECT_TRUE(Failed(RemoveFile(folder_ / L"dirlink\\secret.txt")));
  EXPECT_EQ(LastError(), win32_error::kAccessDenied);
  DirectoryListing listing;
  EXPECT_TRUE(Failed(listing.Open(folder_ / L"dirlink\\*")));
  EXPECT_EQ(access((out.path + "/secret.txt").c_str(), F_OK), 0);

  // Removing the links removes only the links.
  EXPECT_EQ(RemoveEmptyDirectory(folder_ / L"dirlink"), kOk);
  EXPECT_EQ(RemoveFile(folder_ / L"filelink"), kOk);
  EXPECT_EQ(access((out.path + "/secret.txt").c_str(), F_OK), 0);
}

TEST_F(HostPathTest, LinksInsideTheDriveOpen) {
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"target.txt", "inside"));
  ASSERT_EQ(symlink((host_ + "/target.txt").c_str(), (host_ + "/link.txt").c_str()), 0);
  EXPECT_EQ(test::ReadTestFile(folder_ / L"link.txt"), "inside");
}

TEST_F(HostPathTest, ListingsStayOnTheirVolume) {
  const std::string mount_point = host_ + "/mounted";
  ASSERT_EQ(mkdir(mount_point.c_str(), 0777), 0);
  if (mount("none", mount_point.c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  std::ofstream(mount_point + "/inside.txt") << "x";
  ASSERT_TRUE(test::WriteTestFile(folder_ / L"plain.txt", "p"));
  const std::set<std::wstring> names = test::ListedNames(folder_ / L"*");
  umount(mount_point.c_str());
  EXPECT_EQ(names, std::set<std::wstring>{L"plain.txt"});
}

TEST_F(HostPathTest, TheFaultSeamFailsRemoval) {
  const std::wstring file = folder_ / L"busy.exe";
  ASSERT_TRUE(test::WriteTestFile(file, "x"));
  {
    ScopedFault fault(FaultOp::kDeleteFile, 1, false, win32_error::kSharingViolation);
    EXPECT_EQ(RemoveFile(file), StatusFromWin32(win32_error::kSharingViolation));
    EXPECT_EQ(LastError(), win32_error::kSharingViolation);
    EXPECT_TRUE(PathExists(file));
    EXPECT_EQ(RemoveFile(file), kOk);  // armed once
  }
  EXPECT_FALSE(PathExists(file));
}

TEST(HostPathRefusalTest, PlainDeviceNamesAndUnknownDrivesFail) {
  const std::pair<const wchar_t*, std::uint32_t> cases[] = {
      {L"E:\\nul", win32_error::kFileNotFound},
      {L"Q:\\x", win32_error::kPathNotFound},
      {L"relative\\x", win32_error::kPathNotFound},
      {L"E:\\a?b", win32_error::kInvalidName},
  };
  for (const auto& [path, error] : cases) {
    HostPath host;
    EXPECT_FALSE(ResolveHostPath(path, &host)) << std::wstring(path).size();
    EXPECT_EQ(LastError(), error);
  }
}

}  // namespace
}  // namespace nox::sys::posix
