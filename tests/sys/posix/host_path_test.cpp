// How drive paths reach the Linux file system: case fallback, links that leave the drive,
// volumes mounted inside a drive, and the fault seam.
#include "sys/posix/host_path.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <fcntl.h>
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

// Every host name maps to a wide name and back to the same bytes; the characters no Windows
// name may hold take the mapped form, and a host name already holding that form keeps its bytes.
TEST(HostNameMappingTest, HostNamesRoundTrip) {
  const std::pair<std::string, std::wstring> cases[] = {
      {"plain.exe", L"plain.exe"},
      {"caf\xc3\xa9", L"caf\u00e9"},
      {"a:b.txt", L"a\xF03A" L"b.txt"},
      {"<>\"|?*\\", L"\xF03C\xF03E\xF022\xF07C\xF03F\xF02A\xF05C"},
      {"c\x01\x09\x0a\x1b\x1f", L"c\xF001\xF009\xF00A\xF01B\xF01F"},
      {"a\xef\x80\xba" "b", L"a\xDCEF\xDC80\xDCBA" L"b"},      // U+F03A itself
      {"\xef\x80\x01", L"\xDCEF\xDC80\xF001"},  // a cut sequence, then a control
      {"bad\xff", L"bad\xDCFF"},
      {" .~#%&'()+,;=@[]^_`{}", L" .~#%&'()+,;=@[]^_`{}"},
  };
  for (const auto& [host, wide] : cases) {
    EXPECT_EQ(WideNameOf(host), wide) << host;
    EXPECT_EQ(HostNameOf(WideNameOf(host)), host) << host;
  }
  // Text that names no entry (a variable's value, a label) keeps its characters.
  EXPECT_EQ(WideTextOf("E=removable:/media/x;F=fixed:/y"), L"E=removable:/media/x;F=fixed:/y");
}

TEST_F(HostPathTest, NamesWindowsForbidsAreListedResolvedAndRemoved) {
  ASSERT_EQ(mkdir((host_ + "/what?").c_str(), 0777), 0);
  std::ofstream(host_ + "/what?/a:b\\c\x01.txt") << "x";
  const std::wstring folder = folder_ / L"what\xF03F";
  EXPECT_EQ(test::ListedNames(folder_ / L"*"), std::set<std::wstring>{L"what\xF03F"});
  EXPECT_EQ(test::ListedNames(folder + L"\\*"), std::set<std::wstring>{L"a\xF03A" L"b\xF05C" L"c\xF001.txt"});
  // The mapped name is found without regard to case like any other.
  EXPECT_EQ(test::ReadTestFile(folder + L"\\A\xF03A" L"B\xF05C" L"C\xF001.TXT"), "x");
  EXPECT_EQ(RemoveFile(folder + L"\\a\xF03A" L"b\xF05C" L"c\xF001.txt"), kOk);
  EXPECT_EQ(access((host_ + "/what?/a:b\\c\x01.txt").c_str(), F_OK), -1);
}

// A chain of folders deeper than the host's PATH_MAX: the kernel takes no such path in one
// call, so each folder is reached from the one above it.
class DeepPathTest : public HostPathTest {
 protected:
  void SetUp() override {
    HostPathTest::SetUp();
    int fd = open(host_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    deep_ = folder_.path();
    for (int level = 0; level < kLevels; ++level) {
      const std::string name = std::to_string(level + 10) + std::string(248, 'd');
      ASSERT_EQ(mkdirat(fd, name.c_str(), 0777), 0);
      const int below = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = below;
      ASSERT_GE(fd, 0);
      deep_ = JoinPath(deep_, std::wstring(name.begin(), name.end()));
    }
    bottom_ = fd;
    deep_ = L"\\\\?\\" + deep_;
  }
  void TearDown() override { close(bottom_); }

  static constexpr int kLevels = 20;
  std::wstring deep_;  // the \\?\ form of the deepest folder
  int bottom_ = -1;    // its descriptor
};

TEST_F(DeepPathTest, DeepEntriesAreListedReadAndRemoved) {
  ASSERT_GT(HostNameOf(deep_).size(), 4096u);
  const int file = openat(bottom_, "Deep.Txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  EXPECT_EQ(test::ListedNames(deep_ + L"\\*"), std::set<std::wstring>{L"Deep.Txt"});
  EXPECT_TRUE(IsDirectoryPath(deep_));
  EXPECT_EQ(GetAttributes(deep_ + L"\\deep.txt") & kAttrDirectory, 0u);
  EXPECT_EQ(test::ReadTestFile(deep_ + L"\\DEEP.TXT"), "deep");
  EXPECT_FALSE(PathExists(deep_ + L"\\missing.txt"));
  EXPECT_EQ(RemoveFile(deep_ + L"\\deep.txt"), kOk);
  EXPECT_EQ(faccessat(bottom_, "Deep.Txt", F_OK, AT_SYMLINK_NOFOLLOW), -1);

  ASSERT_TRUE(test::WriteTestFile(deep_ + L"\\new.txt", "new"));
  EXPECT_EQ(faccessat(bottom_, "new.txt", F_OK, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(DeepPathTest, NoLinkOnTheWayIsFollowed) {
  test::TempFolder outside;
  HostPath out;
  ASSERT_TRUE(ResolveHostPath(outside.path(), &out));
  std::ofstream(out.path + "/secret.txt") << "secret";
  ASSERT_EQ(symlinkat(out.path.c_str(), bottom_, "away"), 0);
  ASSERT_EQ(symlinkat((out.path + "/secret.txt").c_str(), bottom_, "secret.txt"), 0);
  EXPECT_FALSE(File::Open(deep_ + L"\\secret.txt", FileAccess::kRead, kShareRead, FileDisposition::kOpenExisting).IsOpen());
  EXPECT_TRUE(Failed(RemoveFile(deep_ + L"\\away\\secret.txt")));
  DirectoryListing listing;
  EXPECT_TRUE(Failed(listing.Open(deep_ + L"\\away\\*")));
  EXPECT_EQ(test::ReadTestFile(outside / L"secret.txt"), "secret");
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
