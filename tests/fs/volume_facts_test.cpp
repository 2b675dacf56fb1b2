// Volume facts on the test environment's drives, and the FAT data-area offset on boot
// sectors built field by field, on garbage and on files too short to hold one.
#include "fs/volume_facts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "fs/fat_boot_sector.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/files.h"

namespace nox {
namespace {

using BootSector = std::array<std::uint8_t, kBootSectorSize>;

struct BootFields {
  std::uint16_t byts_per_sec = 512;
  std::uint16_t rsvd_sec_cnt = 0;
  std::uint8_t num_fats = 0;
  std::uint16_t root_ent_cnt = 0;
  std::uint16_t fat_sz16 = 0;
  std::uint32_t fat_sz32 = 0;
};

void PutLe(BootSector& sector, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) sector[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

BootSector MakeBootSector(const BootFields& f) {
  BootSector sector{};
  PutLe(sector, 11, f.byts_per_sec, 2);
  PutLe(sector, 14, f.rsvd_sec_cnt, 2);
  PutLe(sector, 16, f.num_fats, 1);
  PutLe(sector, 17, f.root_ent_cnt, 2);
  PutLe(sector, 22, f.fat_sz16, 2);
  PutLe(sector, 36, f.fat_sz32, 4);
  return sector;
}

struct OffsetCase {
  const char* name;
  BootFields fields;
  std::uint32_t bytes_per_sector;
  std::optional<std::uint64_t> expected;
};

// Expected offsets are worked out by hand from the layout: reserved sectors, then the FATs,
// then (FAT12/16 only) the root folder rounded up to whole sectors.
const OffsetCase kOffsetCases[] = {
    {"floppy_fat12", {512, 1, 2, 224, 9, 0}, 512, 33 * 512},
    {"root_folder_rounds_up", {512, 1, 2, 17, 1, 0}, 512, (1 + 2 + 2) * 512},
    {"fat32_uses_fatsz32", {512, 32, 2, 0, 0, 1000}, 512, 2032 * 512},
    {"fatsz16_wins_over_fatsz32", {512, 4, 1, 0, 7, 99999}, 512, 11 * 512},
    {"argument_sector_size_converts", {512, 1, 2, 224, 9, 0}, 2048, 33ull * 2048},
    {"beyond_32_bits", {4096, 0xFFFF, 255, 0, 0, 0xFFFFFFFFu}, 4096,
     (0xFFFFull + 255ull * 0xFFFFFFFFull) * 4096},
    {"boot_sector_without_sector_size", {0, 1, 2, 224, 9, 0}, 512, std::nullopt},
    {"zero_sector_size_argument", {512, 1, 2, 224, 9, 0}, 0, std::nullopt},
    {"offset_beyond_64_bits", {512, 0xFFFF, 255, 0, 0, 0xFFFFFFFFu}, 0xFFFFFFFFu, std::nullopt},
};

TEST(FatDataAreaOffsetTest, ComputesFromBootSectorFields) {
  for (const OffsetCase& c : kOffsetCases) {
    SCOPED_TRACE(c.name);
    const BootSector sector = MakeBootSector(c.fields);
    EXPECT_EQ(FatDataAreaOffset(sector, c.bytes_per_sector), c.expected);
  }
}

TEST(FatDataAreaOffsetTest, RandomBootSectorsGiveWholeSectorsOrNothing) {
  std::mt19937 random(20240607);
  for (int i = 0; i < 2000; ++i) {
    BootSector sector;
    for (std::uint8_t& b : sector) b = static_cast<std::uint8_t>(random());
    const std::uint32_t bytes_per_sector = i % 4 == 0 ? 0 : static_cast<std::uint32_t>(random());
    const std::optional<std::uint64_t> offset = FatDataAreaOffset(sector, bytes_per_sector);
    if (offset) {
      EXPECT_EQ(*offset % bytes_per_sector, 0u);
    }
  }
}

class FatDataAreaOffsetFileTest : public testing::Test {
 protected:
  // Writes `content` as the volume image and reads its data-area offset through a File.
  Status OffsetOf(std::string_view content, std::uint32_t bytes_per_sector, std::uint64_t* offset) {
    const std::wstring path = folder_ / L"volume.img";
    EXPECT_TRUE(test::WriteTestFile(path, content));
    sys::File volume = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead, sys::FileDisposition::kOpenExisting);
    EXPECT_TRUE(volume.IsOpen());
    // The boot sector is read from the start whatever the file position.
    EXPECT_EQ(volume.SeekToEnd(), kOk);
    *offset = 0xDEAD;
    return GetFatDataAreaOffset(volume, bytes_per_sector, offset);
  }

  test::TempFolder folder_;
};

TEST_F(FatDataAreaOffsetFileTest, ReadsTheBootSectorOfAnImage) {
  const BootSector sector = MakeBootSector({512, 1, 2, 224, 9, 0});
  std::string image(reinterpret_cast<const char*>(sector.data()), sector.size());
  image.append(4096, '\xF6');
  std::uint64_t offset = 0;
  EXPECT_EQ(OffsetOf(image, 512, &offset), kOk);
  EXPECT_EQ(offset, 33u * 512);
}

TEST_F(FatDataAreaOffsetFileTest, UnusableImagesFailWithOffsetZero) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", std::string()},
      {"shorter_than_a_sector", std::string(100, '\x55')},
      {"all_zero", std::string(kBootSectorSize * 4, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t offset = 0;
    EXPECT_EQ(OffsetOf(c.content, 512, &offset), kFail);
    EXPECT_EQ(offset, 0u);
  }
}

TEST(IsNonEmptyFileTest, OnlyFilesWithContent) {
  test::TempFolder folder;
  ASSERT_TRUE(test::WriteTestFile(folder / L"empty.txt", ""));
  ASSERT_TRUE(test::WriteTestFile(folder / L"one.txt", "x"));
  EXPECT_TRUE(IsNonEmptyFile(folder / L"one.txt"));
  EXPECT_FALSE(IsNonEmptyFile(folder / L"empty.txt"));
  EXPECT_FALSE(IsNonEmptyFile(folder / L"missing.txt"));
  EXPECT_FALSE(IsNonEmptyFile(L"C:"));
  EXPECT_FALSE(IsNonEmptyFile(L""));
}

TEST(FindFirstRemovableDriveTest, FindsTheEnvironmentsRemovableDrive) {
  std::wstring drive = L"unchanged";
  ASSERT_TRUE(Succeeded(FindFirstRemovableDrive(&drive)));
  EXPECT_EQ(drive, test::RemovableTestRoot().substr(0, 2));
}

TEST(VolumeQueriesTest, MissingDriveHasNoFacts) {
  EXPECT_EQ(GetFileSystemKind(L"W:"), FileSystemKind::kOther);
  std::uint32_t cluster = 7;
  std::uint32_t sector = 7;
  EXPECT_TRUE(Failed(GetClusterSize(L'W', &cluster, &sector)));
  EXPECT_EQ(cluster, 7u);
  EXPECT_EQ(sector, 7u);
}

TEST(VolumeQueriesTest, ClusterSizeOfTheRemovableDriveIsWholeSectors) {
  std::uint32_t cluster = 0;
  std::uint32_t sector = 0;
  ASSERT_EQ(GetClusterSize(test::RemovableTestRoot()[0], &cluster, &sector), kOk);
  ASSERT_NE(sector, 0u);
  EXPECT_EQ(cluster % sector, 0u);
  EXPECT_GE(cluster, sector);
}

}  // namespace
}  // namespace nox
