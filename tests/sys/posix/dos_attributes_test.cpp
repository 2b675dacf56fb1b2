// DOS attribute stores on Linux: Wine's and Samba's user.DOSATTRIB, the permission bits,
// and a file system that has no store at all.
#include "sys/posix/dos_attributes.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>

#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"
#include "sys/posix/host_path.h"

namespace nox::sys::posix {
namespace {

class DosAttributesTest : public testing::Test {
 protected:
  void SetUp() override {
    HostPath host;
    ASSERT_TRUE(ResolveHostPath(folder_.path(), &host));
    host_ = host.path;
  }
  test::TempFolder folder_{test::RemovableTestRoot()};
  std::string host_;
};

TEST(DosAttribTextTest, ParsesWineAndSambaFormsAndSurvivesGarbage) {
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"0x6", 0x6},
      {std::string("0x22\0\x03\x00\x00\x00\xff\xfe", 10), 0x22},
      {"0X21", 0x21},
      {"27", 0x27},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"0xZZ", std::nullopt},
      {"0x123456789", std::nullopt},
      {std::string("\0\0\0\0", 4), std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseDosAttrib(text.data(), text.size()), expected) << text;
  EXPECT_EQ(FormatDosAttrib(0x6), "0x6");
  EXPECT_EQ(FormatDosAttrib(0x27), "0x27");
}

TEST_F(DosAttributesTest, ReadsSambaFormAndWritesWineForm) {
  const std::string file = host_ + "/samba.bin";
  std::ofstream(file) << "x";
  const char samba[] = "0x22\0\x03\x00\x04\x00\x11\x00\x00\x00";
  ASSERT_EQ(setxattr(file.c_str(), "user.DOSATTRIB", samba, sizeof samba - 1, 0), 0);
  EXPECT_EQ(GetAttributes(folder_ / L"samba.bin"), kAttrHidden | kAttrArchive);

  ASSERT_EQ(SetAttributes(folder_ / L"samba.bin", kAttrHidden | kAttrSystem), kOk);
  char stored[32] = {};
  const ssize_t n = getxattr(file.c_str(), "user.DOSATTRIB", stored, sizeof stored);
  EXPECT_EQ(std::string(stored, n > 0 ? static_cast<std::size_t>(n) : 0), "0x6");
}

TEST_F(DosAttributesTest, ReadOnlyIsThePermission) {
  const std::string file = host_ + "/ro.txt";
  std::ofstream(file) << "x";
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);
  ASSERT_EQ(SetAttributes(folder_ / L"ro.txt", kAttrReadOnly), kOk);
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(SetAttributes(folder_ / L"ro.txt", kAttrNormal), kOk);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);

  // A file another program made unwritable reads as read-only.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_NE(GetAttributes(folder_ / L"ro.txt") & kAttrReadOnly, 0u);
}

TEST_F(DosAttributesTest, WithoutAStoreHiddenIsRefused) {
  const std::string mount_point = host_ + "/ramfs";
  ASSERT_EQ(mkdir(mount_point.c_str(), 0777), 0);
  if (mount("none", mount_point.c_str(), "ramfs", 0, nullptr) != 0) GTEST_SKIP() << "cannot mount a ramfs here";
  std::ofstream(mount_point + "/f") << "x";
  const std::wstring file = folder_ / L"ramfs\\f";
  const Status hidden = SetAttributes(file, kAttrHidden);
  const Status read_only = SetAttributes(file, kAttrReadOnly);
  const std::uint32_t attributes = GetAttributes(file);
  umount2(mount_point.c_str(), MNT_DETACH);
  EXPECT_TRUE(Failed(hidden));
  EXPECT_EQ(read_only, kOk);
  EXPECT_EQ(attributes & (kAttrHidden | kAttrReadOnly), kAttrReadOnly);
}

}  // namespace
}  // namespace nox::sys::posix
