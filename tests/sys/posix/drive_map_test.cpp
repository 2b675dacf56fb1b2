// The Linux drive map: NOXWATCH_DRIVES, detection from the mount table, and host paths
// mapped back to drive paths.
#include "sys/posix/drive_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "sys/posix/host_path.h"
#include "sys/system_paths.h"
#include "sys/volumes.h"

namespace nox::sys::posix {
namespace {

// A scratch folder on the host, and NOXWATCH_DRIVES restored (and the map reloaded) afterwards.
class DriveMapTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = getenv("NOXWATCH_DRIVES");
    std::string pattern = std::filesystem::temp_directory_path().string() + "/drivemap-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    std::filesystem::create_directories(base_ + "/stick/inner");
  }
  void TearDown() override {
    setenv("NOXWATCH_DRIVES", saved_.c_str(), 1);
    ReloadDriveMap();
    std::filesystem::remove_all(base_);
  }
  void UseDrives(const std::string& spec) {
    setenv("NOXWATCH_DRIVES", spec.c_str(), 1);
    ReloadDriveMap();
  }

  std::string saved_;
  std::string base_;
};

TEST_F(DriveMapTest, ParsesGoodEntries) {
  const DriveMap map = ParseDriveSpec("g=fixed:" + base_ + "/stick/;E=removable:" + base_ + "/stick/inner;;R=ramdisk:/");
  ASSERT_EQ(map.error, "");
  ASSERT_EQ(map.drives.size(), 3u);
  EXPECT_EQ(map.drives[0].letter, L'E');
  EXPECT_EQ(map.drives[0].type, DriveType::kRemovable);
  EXPECT_EQ(map.drives[0].root, base_ + "/stick/inner");
  EXPECT_EQ(map.drives[1].letter, L'G');
  EXPECT_EQ(map.drives[1].root, base_ + "/stick");
  EXPECT_EQ(map.drives[2].type, DriveType::kRamdisk);
}

TEST_F(DriveMapTest, RefusesBadEntriesByName) {
  const std::string good = "E=removable:" + base_ + "/stick";
  const std::string bad_entries[] = {
      "1=fixed:" + base_,       "E=floppy:" + base_,         "F=fixed:relative/path",
      "F=fixed:" + base_ + "/none", "E=fixed:" + base_,      "Z=fixed:" + base_,
      "Ffixed:" + base_,        "FF=fixed:" + base_,         "F=fixed",
  };
  for (const std::string& bad : bad_entries) {
    const DriveMap map = ParseDriveSpec(good + ";" + bad);
    EXPECT_NE(map.error.find(bad), std::string::npos) << bad << " -> " << map.error;
    EXPECT_TRUE(map.drives.empty()) << bad;
  }
}

TEST_F(DriveMapTest, RemovableDriveWithoutItsFolderIsAnEmptySlot) {
  const DriveMap map = ParseDriveSpec("E=removable:" + base_ + "/stick;F=removable:" + base_ + "/not-inserted");
  ASSERT_EQ(map.error, "");
  ASSERT_EQ(map.drives.size(), 1u);
  EXPECT_EQ(map.drives[0].letter, L'E');
}

TEST_F(DriveMapTest, BadConfigurationListsNoDrive) {
  UseDrives("E=removable:" + base_ + "/stick;Q=bogus:/x");
  EXPECT_TRUE(LogicalDriveRoots().empty());
  EXPECT_EQ(DriveTypeOf(L"E:\\"), DriveType::kNoRootDir);
  EXPECT_NE(DriveConfigurationError().find("Q=bogus:/x"), std::string::npos);
}

TEST_F(DriveMapTest, HostPathsMapToTheDeepestDrive) {
  UseDrives("G=fixed:" + base_ + "/stick;H=removable:" + base_ + "/stick/inner");
  EXPECT_EQ(DrivePathOfHost(base_ + "/stick/inner/x/y.exe"), L"H:\\x\\y.exe");
  EXPECT_EQ(DrivePathOfHost(base_ + "/stick/innerx"), L"G:\\innerx");
  EXPECT_EQ(DrivePathOfHost(base_ + "/stick"), L"G:\\");
  EXPECT_EQ(DrivePathOfHost("/usr/bin/env"), L"Z:\\usr\\bin\\env");
  EXPECT_EQ(LogicalDriveRoots(), (std::vector<std::wstring>{L"G:\\", L"H:\\"}));
  EXPECT_EQ(DriveTypeOf(L"Z:\\"), DriveType::kNoRootDir);

  std::wstring program;
  ASSERT_EQ(GetProgramPath(&program), kOk);
  EXPECT_EQ(program.substr(0, 3), L"Z:\\");
}

TEST_F(DriveMapTest, AVanishedFolderIsNoDrive) {
  UseDrives("G=fixed:" + base_ + "/stick/inner");
  EXPECT_EQ(DriveTypeOf(L"g:"), DriveType::kFixed);
  std::filesystem::remove(base_ + "/stick/inner");
  EXPECT_EQ(DriveTypeOf(L"G:\\"), DriveType::kNoRootDir);
  EXPECT_TRUE(LogicalDriveRoots().empty());
}

TEST(MountInfoTest, ParsesLinesAndSkipsGarbage) {
  const std::string text =
      "36 35 98:0 /mnt1 /mnt/my\\040stick rw,noatime master:1 - vfat /dev/sdb1 rw\n"
      "garbage line\n"
      "37 35 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "38 35 x:y / /bad rw - ext4 /dev/sda2 rw\n"
      "39 35 0:5 / /proc rw shared:2 shared:3 - proc proc rw\n"
      "40 35 8:3 / /trunc rw -\n"
      "\n\n\x01\xff";
  const std::vector<MountEntry> mounts = ParseMountInfo(text);
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].major, 98u);
  EXPECT_EQ(mounts[0].mount_point, "/mnt/my stick");
  EXPECT_EQ(mounts[0].fs_type, "vfat");
  EXPECT_EQ(mounts[0].source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].fs_type, "proc");
}

TEST_F(DriveMapTest, DetectionGivesLettersFromD) {
  const std::string stick = base_ + "/stick";
  const std::string inner = base_ + "/stick/inner";
  const std::vector<MountEntry> mounts = {
      {8, 1, "/", "ext4", "/dev/sda1"},       {8, 2, base_, "ext4", "/dev/sda2"},
      {8, 17, stick, "ext4", "/dev/sdb1"},    {8, 33, inner, "ntfs3", "/dev/sdc1"},
      {8, 17, base_, "ext4", "/dev/sdb1"},    {0, 20, "/proc", "proc", "proc"},
  };
  const auto removable = [](const MountEntry& m) { return m.minor == 17; };
  const DriveMap map = DetectDrives(mounts, removable);
  ASSERT_EQ(map.drives.size(), 2u);
  EXPECT_EQ(map.drives[0].letter, L'D');
  EXPECT_EQ(map.drives[0].type, DriveType::kRemovable);
  EXPECT_EQ(map.drives[0].root, stick);
  EXPECT_EQ(map.drives[1].letter, L'E');
  EXPECT_EQ(map.drives[1].type, DriveType::kFixed);

  // The stick goes; the NTFS volume keeps its letter and a new stick takes the free one.
  const std::vector<MountEntry> later = {{8, 33, inner, "ntfs3", "/dev/sdc1"}, {8, 49, base_, "vfat", "/dev/sdd1"}};
  const DriveMap next = DetectDrives(later, removable, &map);
  ASSERT_EQ(next.drives.size(), 2u);
  EXPECT_EQ(next.drives[0].letter, L'D');
  EXPECT_EQ(next.drives[0].root, base_);
  EXPECT_EQ(next.drives[1].letter, L'E');
  EXPECT_EQ(next.drives[1].root, inner);
}

}  // namespace
}  // namespace nox::sys::posix
