// ATA IDENTIFY data on Linux from the first ATA disk that answers: the kernel's own copy
// through HDIO_GET_IDENTITY (IDE and libata disks), else the command itself sent through an
// ATA PASS-THROUGH (16) SCSI command (disks behind SAT bridges). Virtio and NVMe disks, and a
// process without the rights to open the disk, answer neither.
#include "sys/disk_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "sys/posix/errno_map.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys {
namespace {

constexpr std::size_t kIdentitySize = 512;
constexpr unsigned char kAtaPassThrough16 = 0x85;
constexpr unsigned char kProtocolPioDataIn = 4 << 1;
// Data from the device, counted in blocks, the count given in the sector count field.
constexpr unsigned char kTransferFromDeviceInBlocks = 0x0E;
constexpr unsigned char kIdentifyDevice = 0xEC;
constexpr unsigned kPassThroughTimeoutMs = 5000;

// The ATA disks' block device names, in name order: sda before sdb, hda before sda.
std::vector<std::string> DiskNames() {
  std::vector<std::string> names;
  DIR* dir = opendir("/sys/block");
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.starts_with("sd") || name.starts_with("hd")) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The kernel's copy holds the words in host order.
bool IdentityFromKernel(int fd, AtaIdentity* words) {
  AtaIdentity copy{};
  static_assert(sizeof copy == kIdentitySize);
  if (ioctl(fd, HDIO_GET_IDENTITY, copy.data()) != 0) return false;
  *words = copy;
  return true;
}

// The device's own reply holds them little-endian.
bool IdentityFromPassThrough(int fd, AtaIdentity* words) {
  unsigned char data[kIdentitySize] = {};
  unsigned char command[16] = {};
  command[0] = kAtaPassThrough16;
  command[1] = kProtocolPioDataIn;
  command[2] = kTransferFromDeviceInBlocks;
  command[6] = 1;  // one sector
  command[14] = kIdentifyDevice;
  unsigned char sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof command;
  io.cmdp = command;
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.dxfer_len = kIdentitySize;
  io.dxferp = data;
  io.timeout = kPassThroughTimeoutMs;
  if (ioctl(fd, SG_IO, &io) != 0) return false;
  if (io.status != 0 || io.host_status != 0 || io.driver_status != 0 || io.resid != 0) return false;
  for (std::size_t i = 0; i < words->size(); ++i) {
    (*words)[i] = static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  return true;
}

}  // namespace

Status ReadAtaIdentity(AtaIdentity* words) {
  int error = ENOENT;
  for (const std::string& name : DiskNames()) {
    const posix::UniqueFd disk(open(("/dev/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!disk.valid()) {
      error = errno;
      continue;
    }
    if (IdentityFromKernel(disk.get(), words) || IdentityFromPassThrough(disk.get(), words)) return kOk;
    error = ENOTSUP;
  }
  return posix::FailWith(posix::Win32ErrorFromErrno(error));
}

}  // namespace nox::sys
