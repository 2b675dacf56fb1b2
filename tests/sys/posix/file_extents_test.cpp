// File extents from FIEMAP and the volume from the mount table, on the host file system that
// holds the test drive: the raw reader, told that the volume numbers its clusters from its
// first byte (as NTFS does, and as every Linux file system reports them), must read back what
// was written. Skipped where the file system has no FIEMAP or the block device cannot be read
// (reading it needs root).
#include "sys/file_extents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fs/raw_file_reader.h"
#include "support/temp_folder.h"
#include "support/test_environment.h"
#include "sys/fault.h"

namespace nox {
namespace {

class HostVolumeAsNtfs final : public RawVolumeAccess {
 public:
  Status GetClusterSize(wchar_t letter, std::uint32_t* cluster, std::uint32_t* sector) override {
    return SystemVolumeAccess().GetClusterSize(letter, cluster, sector);
  }
  FileSystemKind GetFileSystemKind(wchar_t) override { return FileSystemKind::kNtfs; }
  sys::File OpenVolume(wchar_t letter) override { return SystemVolumeAccess().OpenVolume(letter); }
  Status GetFileExtents(const std::wstring& path, const sys::ClusterFrame& frame, std::uint64_t* size,
                        std::vector<sys::FileExtent>* extents) override {
    return SystemVolumeAccess().GetFileExtents(path, frame, size, extents);
  }
};

TEST(FileExtentsTest, HeldFileIsReadFromTheBlockDevice) {
  test::TempFolder folder(test::RemovableTestRoot());
  std::string content(150000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 4093);
  const std::wstring path = folder / L"held.dll";
  ASSERT_TRUE(test::WriteTestFile(path, content));

  std::uint32_t cluster = 0;
  std::uint32_t sector = 0;
  ASSERT_EQ(GetClusterSize(L'E', &cluster, &sector), kOk);
  std::uint64_t size = 0;
  std::vector<sys::FileExtent> extents;
  if (Failed(sys::GetFileExtents(path, {cluster, 0}, &size, &extents))) GTEST_SKIP() << "no FIEMAP here";
  EXPECT_EQ(size, content.size());
  ASSERT_EQ(BuildClusterMap(extents, static_cast<std::uint32_t>((size + cluster - 1) / cluster)).size(),
            (size + cluster - 1) / cluster);
  if (!sys::OpenVolumeForRead(L'E').IsOpen()) GTEST_SKIP() << "the block device cannot be read";

  HostVolumeAsNtfs volume;
  RawFileReader reader(volume);
  {
    sys::ScopedFault held(sys::FaultOp::kOpenFile, 1, false, win32_error::kSharingViolation);
    ASSERT_EQ(reader.Open(path), ReadMode::kRaw);
  }
  std::vector<std::uint8_t> buffer(reader.size());
  ASSERT_TRUE(reader.ReadAll(buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
}

TEST(FileExtentsTest, MissingFileAndDriveFail) {
  std::uint64_t size = 1;
  std::vector<sys::FileExtent> extents{{0, 1, 1}};
  EXPECT_TRUE(Failed(sys::GetFileExtents(test::RemovableTestRoot() + L"absent.bin", {4096, 0}, &size, &extents)));
  EXPECT_TRUE(extents.empty());
  EXPECT_FALSE(sys::OpenVolumeForRead(L'Q').IsOpen());
}

}  // namespace
}  // namespace nox
