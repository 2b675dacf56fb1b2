// The raw file reader: the cluster map built from runs, and whole files read through it from a
// volume image whose clusters the test lays out itself, with a surrounding fill that shows any
// read at the wrong place. Ordinary opens fail through the fault seam, as a file held without
// sharing makes them fail on Windows.
#include "fs/raw_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/image_volume.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/fault.h"
#include "sys/files.h"

namespace nox {
namespace {

using sys::FileExtent;

struct MapCase {
  const char* name;
  std::vector<FileExtent> runs;
  std::uint32_t cluster_count;
  std::vector<std::int64_t> expected;  // empty: no map
};

const MapCase kMapCases[] = {
    {"one_run", {{0, 100, 3}}, 3, {100, 101, 102}},
    {"runs_keep_file_order_not_volume_order", {{0, 50, 2}, {2, 10, 1}, {3, 30, 2}}, 5, {50, 51, 10, 30, 31}},
    {"cluster_zero_of_the_volume", {{0, 0, 2}}, 2, {0, 1}},
    {"clusters_beyond_32_bits", {{0, 0x100000000LL, 2}}, 2, {0x100000000LL, 0x100000001LL}},
    {"gap_between_runs", {{0, 5, 1}, {2, 6, 1}}, 3, {}},
    {"overlapping_runs", {{0, 5, 2}, {1, 9, 1}}, 3, {}},
    {"first_run_not_at_cluster_zero", {{1, 5, 2}}, 2, {}},
    {"empty_run", {{0, 5, 0}, {0, 5, 2}}, 2, {}},
    {"negative_count", {{0, 5, -1}}, 2, {}},
    {"sparse_run_has_no_place", {{0, 5, 1}, {1, -1, 1}}, 2, {}},
    {"more_clusters_than_the_size_needs", {{0, 5, 3}}, 2, {}},
    {"fewer_clusters_than_the_size_needs", {{0, 5, 1}}, 2, {}},
    {"no_runs", {}, 1, {}},
    {"cluster_number_wraps", {{0, INT64_MAX - 1, 3}}, 3, {}},
};

TEST(ClusterMapTest, FollowsTheRunsOrRefusesThem) {
  for (const MapCase& c : kMapCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildClusterMap(c.runs, c.cluster_count), c.expected);
  }
}

std::string Pattern(std::size_t size, unsigned seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return text;
}

bool WriteAt(sys::File& file, std::uint64_t offset, const std::string& bytes) {
  return Succeeded(file.Seek(offset)) && Succeeded(file.Write(bytes.data(), bytes.size()));
}

// A FAT32 volume image: 32 reserved sectors and two FATs of 8 sectors put the data area at
// sector 48; clusters are two 512-byte sectors. Everything after the boot sector is 0xEE
// until the test writes a file's clusters.
class RawFileReaderTest : public testing::Test {
 protected:
  static constexpr std::uint64_t kDataStart = 48 * 512;
  static constexpr std::uint32_t kCluster = 1024;
  static constexpr std::uint32_t kVolumeClusters = 16;

  void SetUp() override {
    volume_.image = folder_ / L"volume.img";
    volume_.sectors_per_cluster = 2;
    sys::File image = sys::File::Open(volume_.image, sys::FileAccess::kWrite, sys::kShareRead,
                                      sys::FileDisposition::kCreateAlways);
    ASSERT_TRUE(image.IsOpen());
    std::string boot(512, '\0');
    boot[11] = 0x00, boot[12] = 0x02;  // 512 bytes per sector
    boot[13] = 2;                      // sectors per cluster
    boot[14] = 32;                     // reserved sectors
    boot[16] = 2;                      // FATs
    boot[36] = 8;                      // sectors per FAT (32-bit field)
    ASSERT_TRUE(WriteAt(image, 0, boot));
    ASSERT_TRUE(WriteAt(image, 512, std::string(kDataStart - 512 + kVolumeClusters * kCluster, '\xEE')));
  }

  // Lays `content` out over the clusters of `runs` (relative to `data_start`) and gives the
  // volume those runs for the file.
  void PlaceFile(const std::string& content, const std::vector<FileExtent>& runs,
                 std::uint64_t data_start = kDataStart) {
    sys::File image = sys::File::Open(volume_.image, sys::FileAccess::kReadWrite, sys::kShareRead,
                                      sys::FileDisposition::kOpenExisting);
    ASSERT_TRUE(image.IsOpen());
    std::size_t done = 0;
    for (const FileExtent& run : runs) {
      const std::size_t bytes = std::min<std::size_t>(content.size() - done, run.count * kCluster);
      ASSERT_TRUE(WriteAt(image, data_start + run.lcn * kCluster, content.substr(done, bytes)));
      done += bytes;
    }
    volume_.file_size = content.size();
    volume_.runs = runs;
  }

  // Opens the file as if another process held it without sharing.
  ReadMode OpenHeld(RawFileReader& reader) {
    sys::ScopedFault held(sys::FaultOp::kOpenFile, 1, false, win32_error::kSharingViolation);
    return reader.Open(kHeldPath);
  }

  const std::wstring kHeldPath = test::RemovableTestRoot() + L"held.exe";
  test::TempFolder folder_;
  test::ImageVolume volume_;
};

TEST_F(RawFileReaderTest, ReadableFileIsReadOrdinarilyWhateverItsSize) {
  for (const std::size_t size : {std::size_t{10}, std::size_t{kRawSizeBelow + 1}}) {
    SCOPED_TRACE(size);
    const std::string content = Pattern(size, 1);
    const std::wstring path = folder_ / L"plain.bin";
    ASSERT_TRUE(test::WriteTestFile(path, content));
    volume_.extents_fail = true;  // raw mode would make the file unreadable
    RawFileReader reader(volume_);
    ASSERT_EQ(reader.Open(path), ReadMode::kOrdinary);
    EXPECT_EQ(reader.size(), size);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_TRUE(reader.ReadAll(buffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
  }
}

TEST_F(RawFileReaderTest, HeldFileIsReassembledFromItsClustersOnFat) {
  const struct {
    const char* name;
    std::size_t size;
    std::vector<FileExtent> runs;
  } cases[] = {
      {"contiguous", 2000, {{0, 5, 2}}},
      {"fragmented_out_of_volume_order", 3500, {{0, 9, 1}, {1, 3, 2}, {3, 0, 1}}},
      {"whole_clusters", 3 * kCluster, {{0, 12, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = Pattern(c.size, 2);
    PlaceFile(content, c.runs);
    RawFileReader reader(volume_);
    ASSERT_EQ(OpenHeld(reader), ReadMode::kRaw);
    EXPECT_EQ(reader.data_start(), kDataStart);
    EXPECT_EQ(volume_.asked_frame.data_start, kDataStart);
    EXPECT_EQ(volume_.asked_frame.bytes_per_cluster, kCluster);
    EXPECT_EQ(reader.cluster_size(), kCluster);
    EXPECT_EQ(reader.size(), c.size);
    EXPECT_EQ(reader.cluster_count(), (c.size + kCluster - 1) / kCluster);
    std::vector<std::uint8_t> buffer(c.size);
    ASSERT_TRUE(reader.ReadAll(buffer));
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
    // The map is spent by the read.
    EXPECT_TRUE(reader.cluster_map().empty());
    EXPECT_FALSE(reader.ReadAll(buffer));
  }
}

TEST_F(RawFileReaderTest, NtfsCountsClustersFromTheVolumeStart) {
  volume_.kind = FileSystemKind::kNtfs;
  const std::string content = Pattern(1500, 3);
  PlaceFile(content, {{0, 30, 2}}, 0);
  RawFileReader reader(volume_);
  ASSERT_EQ(OpenHeld(reader), ReadMode::kRaw);
  EXPECT_EQ(reader.data_start(), 0u);
  std::vector<std::uint8_t> buffer(content.size());
  ASSERT_TRUE(reader.ReadAll(buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
}

TEST_F(RawFileReaderTest, RawModeOnlyForSizesBetweenItsBounds) {
  const struct {
    std::uint64_t size;
    ReadMode mode;
  } cases[] = {
      {kRawSizeAbove, ReadMode::kUnreadable},
      {kRawSizeAbove + 1, ReadMode::kRaw},
      {kRawSizeBelow - 1, ReadMode::kRaw},
      {kRawSizeBelow, ReadMode::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    volume_.file_size = c.size;
    volume_.runs = {{0, 0, static_cast<std::int64_t>((c.size + kCluster - 1) / kCluster)}};
    RawFileReader reader(volume_);
    EXPECT_EQ(OpenHeld(reader), c.mode);
    EXPECT_EQ(reader.mode(), c.mode);
    EXPECT_EQ(reader.size(), c.mode == ReadMode::kRaw ? c.size : 0u);
  }
}

TEST_F(RawFileReaderTest, OtherFileSystemGivesRawModeWithNothingToRead) {
  volume_.kind = FileSystemKind::kOther;
  PlaceFile(Pattern(2000, 4), {{0, 5, 2}});
  RawFileReader reader(volume_);
  ASSERT_EQ(OpenHeld(reader), ReadMode::kRaw);
  EXPECT_EQ(reader.size(), 0u);
  EXPECT_EQ(volume_.asked_frame.bytes_per_cluster, 0u) << "the runs were asked for";
  EXPECT_TRUE(reader.ReadAll({}));
}

TEST_F(RawFileReaderTest, HeldFileIsUnreadableWhenAStepFails) {
  const struct {
    const char* name;
    void (*spoil)(test::ImageVolume&);
  } cases[] = {
      {"cluster_size_unknown", [](test::ImageVolume& v) { v.sectors_per_cluster = 0; }},
      {"volume_does_not_open", [](test::ImageVolume& v) { v.image += L".missing"; }},
      {"runs_not_given", [](test::ImageVolume& v) { v.extents_fail = true; }},
      {"runs_leave_a_gap", [](test::ImageVolume& v) { v.runs = {{0, 5, 1}, {2, 7, 1}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceFile(Pattern(2500, 5), {{0, 5, 3}});
    test::ImageVolume spoilt = volume_;
    c.spoil(spoilt);
    RawFileReader reader(spoilt);
    ASSERT_EQ(OpenHeld(reader), ReadMode::kUnreadable);
    EXPECT_EQ(reader.size(), 0u);
    std::vector<std::uint8_t> buffer(4, 0x5A);
    EXPECT_TRUE(reader.ReadAll(buffer));
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(4, 0x5A));
  }
}

TEST_F(RawFileReaderTest, ReadFailsForAClusterPastTheVolumeEndOrASmallBuffer) {
  volume_.file_size = 2000;
  volume_.runs = {{0, kVolumeClusters + 4, 2}};
  RawFileReader past_end(volume_);
  ASSERT_EQ(OpenHeld(past_end), ReadMode::kRaw);
  std::vector<std::uint8_t> buffer(2000);
  EXPECT_FALSE(past_end.ReadAll(buffer));

  PlaceFile(Pattern(2000, 6), {{0, 1, 2}});
  RawFileReader small_buffer(volume_);
  ASSERT_EQ(OpenHeld(small_buffer), ReadMode::kRaw);
  buffer.resize(1999);
  EXPECT_FALSE(small_buffer.ReadAll(buffer));
}

// The real platform, on a drive that is no FAT or NTFS volume of this machine: a held file
// must never be read ordinarily, and raw mode either reads it right or has nothing to read.
// Where the platform cannot list a file's clusters (Wine), it is simply unreadable.
TEST(RawFileReaderPlatformTest, HeldFileOnTheTestDriveIsNeverMisread) {
  test::TempFolder folder(test::RemovableTestRoot());
  const std::string content = Pattern(20000, 7);
  const std::wstring path = folder / L"held.exe";
  ASSERT_TRUE(test::WriteTestFile(path, content));
  RawFileReader reader;
  {
    sys::ScopedFault held(sys::FaultOp::kOpenFile, 1, false, win32_error::kSharingViolation);
    ASSERT_NE(reader.Open(path), ReadMode::kOrdinary);
  }
  if (reader.mode() != ReadMode::kRaw || reader.size() == 0) return;
  std::vector<std::uint8_t> buffer(reader.size());
  ASSERT_TRUE(reader.ReadAll(buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
}

}  // namespace
}  // namespace nox
