// A disk image standing in for a drive's volume in the raw reader's tests: the image file is
// the volume, and the test states the volume's facts and the runs of the file being read, as
// the file system would report them. Used where no FAT volume can be mounted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/raw_file_reader.h"
#include "sys/files.h"

namespace nox::test {

class ImageVolume final : public RawVolumeAccess {
 public:
  std::wstring image;  // drive path of the image file
  std::uint32_t bytes_per_sector = 512;
  std::uint32_t sectors_per_cluster = 1;  // 0: the cluster size cannot be asked
  FileSystemKind kind = FileSystemKind::kFat32;
  bool extents_fail = false;
  std::uint64_t file_size = 0;
  std::vector<sys::FileExtent> runs;

  sys::ClusterFrame asked_frame;  // the frame the reader asked for the runs in

  Status GetClusterSize(wchar_t, std::uint32_t* bytes_per_cluster, std::uint32_t* sector_size) override {
    if (sectors_per_cluster == 0) return kFail;
    *bytes_per_cluster = bytes_per_sector * sectors_per_cluster;
    *sector_size = bytes_per_sector;
    return kOk;
  }
  FileSystemKind GetFileSystemKind(wchar_t) override { return kind; }
  sys::File OpenVolume(wchar_t) override {
    return sys::File::Open(image, sys::FileAccess::kRead, sys::kShareRead | sys::kShareWrite,
                           sys::FileDisposition::kOpenExisting);
  }
  Status GetFileExtents(const std::wstring&, const sys::ClusterFrame& frame, std::uint64_t* size,
                        std::vector<sys::FileExtent>* extents) override {
    asked_frame = frame;
    if (extents_fail) return kFail;
    *size = file_size;
    *extents = runs;
    return kOk;
  }
};

}  // namespace nox::test
