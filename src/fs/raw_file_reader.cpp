// The raw file reader: the ordinary open, and the raw one through the volume's cluster map.
#include "fs/raw_file_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sys/path_rules.h"

namespace nox {
namespace {

class SystemVolumes final : public RawVolumeAccess {
 public:
  Status GetClusterSize(wchar_t drive_letter, std::uint32_t* bytes_per_cluster,
                        std::uint32_t* bytes_per_sector) override {
    return nox::GetClusterSize(drive_letter, bytes_per_cluster, bytes_per_sector);
  }
  FileSystemKind GetFileSystemKind(wchar_t drive_letter) override {
    return nox::GetFileSystemKind(std::wstring{drive_letter, L':'});
  }
  sys::File OpenVolume(wchar_t drive_letter) override { return sys::OpenVolumeForRead(drive_letter); }
  Status GetFileExtents(const std::wstring& path, const sys::ClusterFrame& frame, std::uint64_t* size,
                        std::vector<sys::FileExtent>* extents) override {
    return sys::GetFileExtents(path, frame, size, extents);
  }
};


}  // namespace

RawVolumeAccess& SystemVolumeAccess() {
  static SystemVolumes volumes;
  return volumes;
}

std::vector<std::int64_t> BuildClusterMap(std::span<const sys::FileExtent> runs, std::uint32_t cluster_count) {
  std::vector<std::int64_t> map;
  std::int64_t next_vcn = 0;
  for (const sys::FileExtent& run : runs) {
    if (run.vcn != next_vcn || run.count <= 0 || run.lcn < 0) return {};
    if (static_cast<std::uint64_t>(run.count) > cluster_count - map.size()) return {};
    if (run.lcn > std::numeric_limits<std::int64_t>::max() - run.count) return {};
    for (std::int64_t i = 0; i < run.count; ++i) map.push_back(run.lcn + i);
    next_vcn += run.count;
  }
  if (map.size() != cluster_count) return {};
  return map;
}

void RawFileReader::Clear() {
  file_.Close();
  mode_ = ReadMode::kUnreadable;
  size_ = 0;
  cluster_size_ = 0;
  cluster_count_ = 0;
  cluster_map_.clear();
  data_start_ = 0;
}

ReadMode RawFileReader::Open(const std::wstring& path) {
  Clear();
  // Shared for deletion: a file read on one thread may be removed on another meanwhile (a lure's
  // target read ahead of the walk), and the reading must not be what leaves it for the next start.
  file_ = sys::File::OpenToRead(path, sys::kShareRead | sys::kShareWrite | sys::kShareDelete, &size_);
  if (file_.IsOpen()) {
    mode_ = ReadMode::kOrdinary;
    return mode_;
  }
  Clear();
  if (OpenRaw(path)) {
    mode_ = ReadMode::kRaw;
  } else {
    Clear();
  }
  return mode_;
}

bool RawFileReader::OpenRaw(const std::wstring& path) {
  const wchar_t letter = DriveLetterOf(path);
  if (letter == 0) return false;
  std::uint32_t bytes_per_sector = 0;
  if (Failed(volumes_->GetClusterSize(letter, &cluster_size_, &bytes_per_sector))) return false;
  const FileSystemKind kind = volumes_->GetFileSystemKind(letter);
  file_ = volumes_->OpenVolume(letter);
  if (!file_.IsOpen()) return false;
  if (kind == FileSystemKind::kFat32 || kind == FileSystemKind::kFat) {
    // Without the boot sector the clusters are counted from the volume's start, as on NTFS.
    if (Failed(GetFatDataAreaOffset(file_, bytes_per_sector, &data_start_))) data_start_ = 0;
  } else if (kind != FileSystemKind::kNtfs) {
    return true;  // nothing to read: size 0 makes callers pass the file by
  }

  std::uint64_t size = 0;
  std::vector<sys::FileExtent> runs;
  if (Failed(volumes_->GetFileExtents(path, {cluster_size_, data_start_}, &size, &runs))) return false;
  if (size <= kRawSizeAbove || size >= kRawSizeBelow) return false;
  cluster_count_ = static_cast<std::uint32_t>((size + cluster_size_ - 1) / cluster_size_);
  cluster_map_ = BuildClusterMap(runs, cluster_count_);
  if (cluster_map_.empty()) return false;
  size_ = size;
  return true;
}

bool RawFileReader::ReadAll(std::span<std::uint8_t> buffer) {
  if (mode_ == ReadMode::kUnreadable) return true;
  if (buffer.size() < size_) return false;
  if (mode_ == ReadMode::kOrdinary) {
    const std::span<std::uint8_t> whole = buffer.first(static_cast<std::size_t>(size_));
    std::size_t filled = 0;
    if (Failed(sys::ReadFull(file_, whole, &filled))) return false;
    // A file that shrank since it was opened: what it no longer holds reads as zeros, never as
    // whatever the caller's buffer held before.
    std::fill(whole.begin() + static_cast<std::ptrdiff_t>(filled), whole.end(), 0);
    return true;
  }
  const bool read = ReadClusters(buffer);
  std::vector<std::int64_t>().swap(cluster_map_);
  return read;
}

// One cluster at a time through one cluster buffer, whole clusters even for the last one.
bool RawFileReader::ReadClusters(std::span<std::uint8_t> buffer) {
  if (cluster_map_.size() != cluster_count_) return false;
  std::vector<std::uint8_t> cluster(cluster_size_);
  std::uint64_t copied = 0;
  for (const std::int64_t lcn : cluster_map_) {
    const auto index = static_cast<std::uint64_t>(lcn);
    if (index > (std::numeric_limits<std::uint64_t>::max() - data_start_) / cluster_size_) return false;
    if (Failed(file_.Seek(index * cluster_size_ + data_start_))) return false;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(cluster_size_, size_ - copied));
    // Volume devices read whole sectors only: the whole cluster is asked for.
    std::size_t filled = 0;
    if (Failed(sys::ReadFull(file_, cluster, &filled)) || filled < wanted) return false;
    std::memcpy(buffer.data() + copied, cluster.data(), wanted);
    copied += wanted;
  }
  return true;
}

}  // namespace nox
