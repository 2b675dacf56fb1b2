// Drives and volume facts on Linux, from the drive map, statfs and the mount table.
#include "sys/volumes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/path_rules.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"

namespace nox::sys {
namespace {

constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kNtfsMagic = 0x5346544e;
constexpr unsigned long kMaxFat16Clusters = 65524;  // more clusters than this make a volume FAT32
constexpr std::uint32_t kDefaultSectorSize = 512;

// The drive of "E:\" or "E:" (the reserved letter included), or false.
bool DriveOfRoot(const std::wstring& root, posix::Drive* drive) {
  const bool shape = (root.size() == 2 && root[1] == L':') || IsDriveRoot(root);
  if (!shape || DriveLetterOf(root) == 0) return false;
  const auto map = posix::CurrentDriveMap(true);
  const posix::Drive* found = posix::FindDrive(*map, DriveLetterOf(root));
  if (found == nullptr) return false;
  *drive = *found;
  return true;
}

// A drive whose folder has gone, or whose volume was unmounted beneath it, is no drive.
bool IsPresent(const posix::Drive& drive) {
  struct stat st{};
  return stat(drive.root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == drive.device;
}

// The mount table's entry for the volume that holds `host_path` (the deepest mount point).
bool MountOf(const std::string& host_path, posix::MountEntry* mount) {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  bool found = false;
  for (posix::MountEntry& m : posix::ParseMountInfo(text.str())) {
    posix::Drive probe;
    probe.root = m.mount_point;
    if (posix::IsInsideDrive(probe, host_path) && (!found || m.mount_point.size() >= mount->mount_point.size())) {
      *mount = std::move(m);
      found = true;
    }
  }
  return found;
}

Status NoDrive() { return posix::FailWith(win32_error::kPathNotFound); }

// FNV-1a over the bytes of `value`.
std::uint32_t Fnv1a(std::uint32_t hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    hash ^= static_cast<std::uint8_t>(value >> (8 * i));
    hash *= 16777619u;
  }
  return hash;
}

// The name of the link in `folder` (one of /dev/disk/by-*) that leads to `device`, with the
// udev escapes ("\x20") undone; empty when none does.
std::string DeviceLinkName(const char* folder, const std::string& device) {
  std::error_code error;
  const std::filesystem::path wanted = std::filesystem::canonical(device, error);
  if (error) return {};
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code ignored;
    if (std::filesystem::canonical(entry.path(), ignored) != wanted || ignored) continue;
    const std::string name = entry.path().filename().string();
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
        plain += static_cast<char>(std::strtoul(name.substr(i + 2, 2).c_str(), nullptr, 16));
        i += 3;
      } else {
        plain += name[i];
      }
    }
    return plain;
  }
  return {};
}

// A file system's UUID as the serial Windows reports: FAT and exFAT write theirs as
// "ABCD-1234", NTFS as 16 hexadecimal digits of which Windows shows the low 32 bits. Other
// UUIDs give no serial.
bool SerialOfUuid(const std::string& uuid, std::uint32_t* serial) {
  std::string digits;
  for (char c : uuid) {
    if (c != '-') digits += c;
  }
  if (digits.size() != 8 && digits.size() != 16) return false;
  if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  *serial = static_cast<std::uint32_t>(std::strtoul(digits.substr(digits.size() - 8).c_str(), nullptr, 16));
  return true;
}

}  // namespace

std::vector<std::wstring> LogicalDriveRoots() {
  std::vector<std::wstring> roots;
  for (const posix::Drive& drive : posix::CurrentDriveMap(true)->drives) {
    if (IsPresent(drive)) roots.push_back(std::wstring{drive.letter, L':', L'\\'});
  }
  return roots;
}

DriveType DriveTypeOf(const std::wstring& root) {
  posix::Drive drive;
  if (!DriveOfRoot(root, &drive) || !IsPresent(drive)) return DriveType::kNoRootDir;
  return drive.type;
}

Status GetVolumeFileSystem(const std::wstring& root, std::wstring* name) {
  posix::Drive drive;
  if (!DriveOfRoot(root, &drive) || !IsPresent(drive)) return NoDrive();
  struct statfs fs{};
  if (statfs(drive.root.c_str(), &fs) != 0) return posix::FailFromErrno();
  switch (fs.f_type) {
    case MSDOS_SUPER_MAGIC:
      // The cluster count decides the FAT type, and the driver reports it as the block count.
      *name = fs.f_blocks > kMaxFat16Clusters ? L"FAT32" : L"FAT";
      return kOk;
    case kExfatMagic: *name = L"exFAT"; return kOk;
    case kNtfs3Magic:
    case kNtfsMagic: *name = L"NTFS"; return kOk;
    default: break;
  }
  posix::MountEntry mount;
  if (!MountOf(drive.root, &mount)) return posix::FailWith(win32_error::kNotSupported);
  if (mount.fs_type == "fuseblk" || mount.fs_type.ends_with("ntfs-3g")) {
    *name = L"NTFS";
  } else if (mount.fs_type.ends_with("exfat")) {
    *name = L"exFAT";
  } else {
    *name = posix::WideTextOf(mount.fs_type);
  }
  return kOk;
}

Status GetDiskGeometry(const std::wstring& root, std::uint32_t* sectors_per_cluster, std::uint32_t* bytes_per_sector) {
  posix::Drive drive;
  if (!DriveOfRoot(root, &drive) || !IsPresent(drive)) return NoDrive();
  struct statvfs vfs{};
  if (statvfs(drive.root.c_str(), &vfs) != 0) return posix::FailFromErrno();
  std::uint32_t sector = kDefaultSectorSize;
  posix::MountEntry mount;
  if (MountOf(drive.root, &mount) && mount.source.starts_with("/dev/")) {
    const int fd = open(mount.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int size = 0;
    if (fd >= 0) {
      if (ioctl(fd, BLKSSZGET, &size) == 0 && size > 0) sector = static_cast<std::uint32_t>(size);
      close(fd);
    }
  }
  const auto cluster = static_cast<std::uint32_t>(vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
  *bytes_per_sector = sector;
  *sectors_per_cluster = cluster >= sector ? cluster / sector : 1;
  return kOk;
}

Status GetVolumeIdentity(const std::wstring& root, VolumeIdentity* identity) {
  posix::Drive drive;
  if (!DriveOfRoot(root, &drive) || !IsPresent(drive)) return NoDrive();
  struct stat st{};
  if (stat(drive.root.c_str(), &st) != 0) return posix::FailFromErrno();
  VolumeIdentity found;
  found.serial = Fnv1a(Fnv1a(2166136261u, st.st_dev), st.st_ino);
  posix::MountEntry mount;
  if (MountOf(drive.root, &mount) && mount.mount_point == drive.root && mount.source.starts_with("/dev/")) {
    SerialOfUuid(DeviceLinkName("/dev/disk/by-uuid", mount.source), &found.serial);
    found.label = posix::WideTextOf(DeviceLinkName("/dev/disk/by-label", mount.source));
  }
  *identity = std::move(found);
  return kOk;
}

bool IsOnListedDrive(const std::wstring& path) {
  const wchar_t letter = DriveLetterOf(path);
  if (letter == 0 || letter == posix::kHostRootLetter) return false;
  return posix::FindDrive(*posix::CurrentDriveMap(), letter) != nullptr;
}

std::string DriveConfigurationError() { return posix::CurrentDriveMap()->error; }

}  // namespace nox::sys
