// File extents through the FIEMAP ioctl, whose byte positions on the block device become
// clusters of the volume counted from its data area, as Windows numbers them; the volume is
// the block device that the mount table names for the drive's folder.
#include "sys/file_extents.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <fstream>
#include <sstream>

#include "sys/last_error.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys {
namespace {

constexpr unsigned kExtentsPerCall = 64;

// Extents whose bytes on the device are not the file's bytes as they stand.
constexpr std::uint32_t kUnreadableFlags = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_ENCODED |
                                           FIEMAP_EXTENT_DATA_ENCRYPTED | FIEMAP_EXTENT_NOT_ALIGNED |
                                           FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL;

// Appends one extent of the kernel's reply as clusters, joined to the run before it when it
// continues that run on the volume too. False when it does not sit on cluster boundaries.
bool AppendExtent(const fiemap_extent& extent, const ClusterFrame& frame, std::vector<FileExtent>* extents) {
  const std::uint64_t cluster = frame.bytes_per_cluster;
  if (extent.fe_logical % cluster != 0 || extent.fe_length == 0) return false;
  FileExtent run;
  run.vcn = static_cast<std::int64_t>(extent.fe_logical / cluster);
  run.count = static_cast<std::int64_t>((extent.fe_length + cluster - 1) / cluster);
  if ((extent.fe_flags & FIEMAP_EXTENT_UNWRITTEN) != 0) {
    run.lcn = -1;  // allocated but never written: the file reads zeros, the device does not
  } else {
    if (extent.fe_physical < frame.data_start || (extent.fe_physical - frame.data_start) % cluster != 0) return false;
    run.lcn = static_cast<std::int64_t>((extent.fe_physical - frame.data_start) / cluster);
  }
  if (!extents->empty()) {
    FileExtent& last = extents->back();
    if (run.vcn < last.vcn + last.count) return false;
    if (last.lcn >= 0 && run.lcn >= 0 && run.vcn == last.vcn + last.count && run.lcn == last.lcn + last.count) {
      last.count += run.count;
      return true;
    }
  }
  extents->push_back(run);
  return true;
}

// The mount table's source for the device `device`, when it is a device file.
bool BlockDeviceOf(dev_t device, std::string* source) {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  for (const posix::MountEntry& mount : posix::ParseMountInfo(text.str())) {
    if (mount.major == major(device) && mount.minor == minor(device) && mount.source.starts_with("/dev/")) {
      *source = mount.source;
      return true;
    }
  }
  return false;
}

}  // namespace

Status GetFileExtents(const std::wstring& path, const ClusterFrame& frame, std::uint64_t* size,
                      std::vector<FileExtent>* extents) {
  extents->clear();
  *size = 0;
  if (frame.bytes_per_cluster == 0) return posix::FailWith(win32_error::kInvalidParameter);
  posix::HostPath host;
  if (!posix::ResolveHostPath(path, &host)) return StatusFromWin32(LastError());
  if (!host.exists) return posix::FailWith(win32_error::kFileNotFound);
  const posix::UniqueFd fd(posix::OpenHostFile(host, O_RDONLY));
  if (!fd.valid()) return StatusFromWin32(LastError());
  struct stat st{};
  if (fstat(fd.get(), &st) != 0) return posix::FailFromErrno();
  if (!S_ISREG(st.st_mode)) return posix::FailWith(win32_error::kAccessDenied);
  *size = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t clusters_needed = (*size + frame.bytes_per_cluster - 1) / frame.bytes_per_cluster;

  // The request header with room for its extents after it; 64-bit elements keep it aligned.
  std::vector<std::uint64_t> storage((sizeof(fiemap) + kExtentsPerCall * sizeof(fiemap_extent)) / 8 + 1);
  auto* request = reinterpret_cast<fiemap*>(storage.data());
  std::uint64_t start = 0;
  for (;;) {
    std::fill(storage.begin(), storage.end(), 0);
    request->fm_start = start;
    request->fm_length = FIEMAP_MAX_OFFSET - start;
    // Delayed allocation gives data its place on the device only when it is written out.
    request->fm_flags = FIEMAP_FLAG_SYNC;
    request->fm_extent_count = kExtentsPerCall;
    if (ioctl(fd.get(), FS_IOC_FIEMAP, request) != 0) {
      const int error = errno;
      extents->clear();
      if (error == ENOTTY || error == EOPNOTSUPP || error == EBADR) return posix::FailWith(win32_error::kNotSupported);
      errno = error;
      return posix::FailFromErrno();
    }
    const unsigned mapped = request->fm_mapped_extents;
    if (mapped == 0) return kOk;
    for (unsigned i = 0; i < mapped; ++i) {
      const fiemap_extent& extent = request->fm_extents[i];
      const bool readable = (extent.fe_flags & kUnreadableFlags) == 0 && AppendExtent(extent, frame, extents);
      if (!readable || static_cast<std::uint64_t>(extents->back().vcn + extents->back().count) > clusters_needed) {
        extents->clear();
        return posix::FailWith(win32_error::kNotSupported);
      }
      if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) return kOk;
    }
    const fiemap_extent& last = request->fm_extents[mapped - 1];
    if (last.fe_logical + last.fe_length <= start) return kOk;
    start = last.fe_logical + last.fe_length;
  }
}

File OpenVolumeForRead(wchar_t drive_letter) {
  const auto map = posix::CurrentDriveMap(true);
  const posix::Drive* drive = posix::FindDrive(*map, static_cast<wchar_t>(std::towupper(drive_letter)));
  struct stat st{};
  std::string source;
  if (drive == nullptr || drive->letter == posix::kHostRootLetter) {
    SetLastError(win32_error::kInvalidDrive);
    return File();
  }
  if (stat(drive->root.c_str(), &st) != 0) {
    posix::SetLastErrorFromErrno();
    return File();
  }
  if (!BlockDeviceOf(st.st_dev, &source)) {
    SetLastError(win32_error::kNotSupported);
    return File();
  }
  return File::Open(posix::DrivePathOfHost(source), FileAccess::kRead, kShareRead | kShareWrite,
                    FileDisposition::kOpenExisting);
}

}  // namespace nox::sys
