// Where a file's clusters lie on its volume, and the volume itself opened for reading: what
// reading a file that another process holds without sharing needs, straight from the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/files.h"
#include "sys/status.h"

namespace nox::sys {

// One run of a file's clusters: `count` clusters from cluster `vcn` of the file lie at
// logical cluster `lcn` of the volume onwards. A negative `lcn` marks clusters with no place on
// the volume (sparse or compressed data).
struct FileExtent {
  std::int64_t vcn = 0;
  std::int64_t lcn = 0;
  std::int64_t count = 0;

  friend bool operator==(const FileExtent&, const FileExtent&) = default;
};

// How clusters are numbered on the volume: logical cluster 0 starts `data_start` bytes into
// the volume (the data area on FAT, 0 on NTFS), and each cluster is `bytes_per_cluster` long.
// Windows' file systems number clusters this way already; on Linux the byte positions that the
// kernel reports are converted with it.
struct ClusterFrame {
  std::uint32_t bytes_per_cluster = 0;
  std::uint64_t data_start = 0;
};

// The size and the runs of the file at `path`, in file order. The file is opened only to read
// its attributes, which succeeds even while another process holds it without sharing. Fails
// when the file system cannot say where the file lies (or does not keep it in clusters).
Status GetFileExtents(const std::wstring& path, const ClusterFrame& frame, std::uint64_t* size,
                      std::vector<FileExtent>* extents);

// The volume of drive `drive_letter` opened for reading from its first byte: "\\.\E:" on
// Windows, the block device mounted at the drive's folder on Linux. Needs an administrator's
// rights; the file is closed (IsOpen() false) on failure, with LastError() set.
File OpenVolumeForRead(wchar_t drive_letter);

}  // namespace nox::sys
