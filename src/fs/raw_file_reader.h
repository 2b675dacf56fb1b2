// Reading a whole file for the detection code, also when the file is held open without
// sharing (as malware keeps its own files): an ordinary open first, and when that fails, the
// file's clusters read straight from its volume in the order the file system lists them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fs/volume_facts.h"
#include "sys/file_extents.h"
#include "sys/files.h"
#include "sys/status.h"

namespace nox {

enum class ReadMode : int { kUnreadable = 0, kOrdinary = 1, kRaw = 2 };

// Raw mode reads only files of more than kRawSizeAbove and fewer than kRawSizeBelow bytes.
inline constexpr std::uint64_t kRawSizeAbove = 1024;
inline constexpr std::uint64_t kRawSizeBelow = 0x300000;

// What raw mode asks of the platform, behind an interface so that tests can offer a disk
// image as the volume together with the runs another tool reports for a file in it.
class RawVolumeAccess {
 public:
  virtual ~RawVolumeAccess() = default;
  virtual Status GetClusterSize(wchar_t drive_letter, std::uint32_t* bytes_per_cluster,
                                std::uint32_t* bytes_per_sector) = 0;
  virtual FileSystemKind GetFileSystemKind(wchar_t drive_letter) = 0;
  virtual sys::File OpenVolume(wchar_t drive_letter) = 0;
  virtual Status GetFileExtents(const std::wstring& path, const sys::ClusterFrame& frame, std::uint64_t* size,
                                std::vector<sys::FileExtent>* extents) = 0;
};

// The drives of this machine, through the volume facts and the platform layer.
RawVolumeAccess& SystemVolumeAccess();

// The volume cluster of each of the file's `cluster_count` clusters, in file order. Empty when
// the runs do not start at file cluster 0 and follow each other without a gap, a run has no
// place on the volume (a negative cluster), or they cover more or fewer clusters than that.
std::vector<std::int64_t> BuildClusterMap(std::span<const sys::FileExtent> runs, std::uint32_t cluster_count);

class RawFileReader {
 public:
  explicit RawFileReader(RawVolumeAccess& volumes = SystemVolumeAccess()) : volumes_(&volumes) {}
  RawFileReader(const RawFileReader&) = delete;
  RawFileReader& operator=(const RawFileReader&) = delete;

  // Opens `path` (a drive path such as "E:\x.exe") ordinarily, or else for raw reading. Raw
  // mode on a volume that is neither NTFS nor FAT succeeds with size 0, which callers skip.
  ReadMode Open(const std::wstring& path);
  // Reads the whole file into `buffer`, which must hold size() bytes. Ordinary mode reads from
  // the file's current position up to size() bytes or its end; raw mode reads every cluster
  // and releases the cluster map. Reads nothing and succeeds when the file is unreadable.
  bool ReadAll(std::span<std::uint8_t> buffer);

  ReadMode mode() const { return mode_; }
  std::uint64_t size() const { return size_; }
  // Raw mode only: the volume's cluster size, the clusters the size needs, where on the volume
  // each of them lies, and the volume byte offset of cluster 0.
  std::uint32_t cluster_size() const { return cluster_size_; }
  std::uint32_t cluster_count() const { return cluster_count_; }
  const std::vector<std::int64_t>& cluster_map() const { return cluster_map_; }
  std::uint64_t data_start() const { return data_start_; }

 private:
  void Clear();
  bool OpenRaw(const std::wstring& path);
  bool ReadClusters(std::span<std::uint8_t> buffer);

  RawVolumeAccess* volumes_;
  sys::File file_;  // the file itself (ordinary mode) or its volume (raw mode)
  ReadMode mode_ = ReadMode::kUnreadable;
  std::uint64_t size_ = 0;
  std::uint32_t cluster_size_ = 0;
  std::uint32_t cluster_count_ = 0;
  std::vector<std::int64_t> cluster_map_;
  std::uint64_t data_start_ = 0;
};

}  // namespace nox
