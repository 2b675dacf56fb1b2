// Drives and volume facts as both builds report them for the test drives.
#include "sys/volumes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_drives.h"
#include "support/test_environment.h"

namespace nox::sys {
namespace {

// Asks the volume functions about the removable test drive, a fixed one where the tests have it,
// and Q:, which must not exist on the machine. The list of roots has to be sorted and also contain
// at least one fixed drive.
TEST(VolumesTest, TheRemovableTestDriveIsListed) {
  const std::vector<std::wstring> roots = LogicalDriveRoots();
  EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
  EXPECT_NE(std::find(roots.begin(), roots.end(), test::RemovableTestRoot()), roots.end());
  EXPECT_EQ(DriveTypeOf(test::RemovableTestRoot()), DriveType::kRemovable);
  // The first two characters are the drive letter and colon, so a root without its backslash must
  // be understood too.
  EXPECT_EQ(DriveTypeOf(test::RemovableTestRoot().substr(0, 2)), DriveType::kRemovable);
  EXPECT_TRUE(std::any_of(roots.begin(), roots.end(),
                          [](const std::wstring& r) { return DriveTypeOf(r) == DriveType::kFixed; }));
  EXPECT_EQ(DriveConfigurationError(), "");
}

TEST(VolumesTest, AbsentDrivesHaveNoRoot) {
  EXPECT_EQ(DriveTypeOf(L"Q:\\"), DriveType::kNoRootDir);
  std::wstring name;
  EXPECT_TRUE(Failed(GetVolumeFileSystem(L"Q:\\", &name)));
}

TEST(VolumesTest, TheTestDriveHasVolumeFacts) {
  std::wstring name;
  ASSERT_EQ(GetVolumeFileSystem(test::RemovableTestRoot(), &name), kOk);
  EXPECT_FALSE(name.empty());
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t bytes_per_sector = 0;
  ASSERT_EQ(GetDiskGeometry(test::RemovableTestRoot(), &sectors_per_cluster, &bytes_per_sector), kOk);
  EXPECT_GE(sectors_per_cluster, 1u);
  EXPECT_GE(bytes_per_sector, 512u);
  // A power of two shares no bit with the number below it: 512 & 511 is 0, while 520 & 519 is 512.
  // Zero would pass as well, but the check above excludes it.
  EXPECT_EQ(bytes_per_sector & (bytes_per_sector - 1), 0u);
}

TEST(VolumesTest, AVolumeKeepsItsSerialAndTwoVolumesDiffer) {
  VolumeIdentity first, again;
  ASSERT_EQ(GetVolumeIdentity(test::RemovableTestRoot(), &first), kOk);
  // Asked in the short form, so both spellings must lead to the same volume.
  ASSERT_EQ(GetVolumeIdentity(test::RemovableTestRoot().substr(0, 2), &again), kOk);
  EXPECT_EQ(first.serial, again.serial);
  EXPECT_EQ(first.label, again.label);
  VolumeIdentity absent;
  EXPECT_TRUE(Failed(GetVolumeIdentity(L"Q:\\", &absent)));
  // Without a fixed test drive the root is empty and the comparison of two serials is skipped.
  if (const std::wstring fixed = test::FixedTestRoot(); !fixed.empty()) {
    VolumeIdentity other;
    ASSERT_EQ(GetVolumeIdentity(fixed, &other), kOk);
    EXPECT_NE(other.serial, first.serial);
  }
}

}  // namespace
}  // namespace nox::sys
