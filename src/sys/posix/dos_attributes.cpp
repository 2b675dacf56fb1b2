// DOS attribute stores on Linux, chosen by the file system that holds the file.
#include "sys/posix/unique_fd.h"
#include "sys/posix/dos_attributes.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "sys/files.h"
#include "sys/posix/errno_map.h"

namespace nox::sys::posix {
namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr const char* kNtfsAttribName = "system.ntfs_attrib_be";
constexpr long kFuseMagic = 0x65735546;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kNtfsMagic = 0x5346544e;

// `fs` is the statfs of a file on the volume, or nothing when that could not be read.
std::optional<AttributeStore> StoreOfFileSystem(const std::optional<struct statfs>& fs_or_none) {
  if (!fs_or_none) return std::nullopt;
  const struct statfs& fs = *fs_or_none;
  if (fs.f_type == MSDOS_SUPER_MAGIC) return AttributeStore::kFatIoctl;
  if (fs.f_type == kFuseMagic || fs.f_type == kNtfs3Magic || fs.f_type == kNtfsMagic) return AttributeStore::kNtfsWord;
  return AttributeStore::kDosAttrib;
}

// The store of each file system met so far, by device number, so that a folder listing asks
// statfs once per volume rather than once per entry. A device number can come back with another
// file system after an unmount (the next stick in the same port), so the cache is emptied
// whenever the mount table changes, which poll reports on an open /proc/self/mountinfo.
class StoreCache {
 public:
  template <typename StatFs>
  AttributeStore Get(dev_t device, const StatFs& stat_fs) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!mounts_.valid()) return StoreOfFileSystem(stat_fs()).value_or(AttributeStore::kDosAttrib);
    pollfd changed{mounts_.get(), POLLPRI, 0};
    if (poll(&changed, 1, 0) != 0) known_.clear();
    for (const auto& [known_device, store] : known_) {
      if (known_device == device) return store;
    }
    const std::optional<AttributeStore> store = StoreOfFileSystem(stat_fs());
    if (!store) return AttributeStore::kDosAttrib;
    known_.emplace_back(device, *store);
    return *store;
  }

 private:
  std::mutex mutex_;
  UniqueFd mounts_{open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)};
  std::vector<std::pair<dev_t, AttributeStore>> known_;
};

std::optional<std::uint32_t> ReadFat(const std::string& host_path) {
  UniqueFd fd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  std::uint32_t bits = 0;
  if (fd.get() < 0 || ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &bits) != 0) return std::nullopt;
  return bits;
}

std::optional<std::uint32_t> ReadNtfs(const std::string& host_path) {
  unsigned char word[4];
  if (lgetxattr(host_path.c_str(), kNtfsAttribName, word, sizeof word) != sizeof word) return std::nullopt;
  return (std::uint32_t{word[0]} << 24) | (std::uint32_t{word[1]} << 16) | (std::uint32_t{word[2]} << 8) | word[3];
}

std::optional<std::uint32_t> ReadDosAttrib(const std::string& host_path) {
  char text[256];
  const ssize_t n = lgetxattr(host_path.c_str(), kDosAttribName, text, sizeof text);
  if (n < 0) return std::nullopt;
  return ParseDosAttrib(text, static_cast<std::size_t>(n));
}

// getxattrat (Linux 6.13) reads an entry's attribute relative to its open folder, without
// walking the folder's path again; the number is the same on every architecture.
#ifdef SYS_getxattrat
constexpr long kGetXattrAt = SYS_getxattrat;
#else
constexpr long kGetXattrAt = 464;
#endif

struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

std::atomic<bool> g_no_getxattrat{false};

std::optional<std::uint32_t> ReadDosAttribAt(int dir_fd, const char* name, const std::string& host_path) {
  if (!g_no_getxattrat.load(std::memory_order_relaxed)) {
    char text[256];
    XattrArgs args{reinterpret_cast<std::uintptr_t>(text), sizeof text, 0};
    const long n = syscall(kGetXattrAt, dir_fd, name, AT_SYMLINK_NOFOLLOW, kDosAttribName, &args, sizeof args);
    if (n >= 0) return ParseDosAttrib(text, static_cast<std::size_t>(n));
    if (errno == ENODATA || errno == ENOTSUP) return std::nullopt;
    if (errno == ENOSYS) g_no_getxattrat.store(true, std::memory_order_relaxed);
  }
  // An older kernel, or a refusal the path may not meet.
  return ReadDosAttrib(host_path);
}

std::optional<std::uint32_t> ReadStore(AttributeStore store, const std::string& host_path) {
  switch (store) {
    case AttributeStore::kFatIoctl: return ReadFat(host_path);
    case AttributeStore::kNtfsWord: {
      // ntfs-3g is one of several file systems behind FUSE; the others fall back to DOSATTRIB.
      std::optional<std::uint32_t> bits = ReadNtfs(host_path);
      return bits ? bits : ReadDosAttrib(host_path);
    }
    case AttributeStore::kDosAttrib: return ReadDosAttrib(host_path);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ParseDosAttrib(const char* data, std::size_t size) {
  std::string_view text(data, size);
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t bits = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint32_t>(digit);
  }
  return bits;
}

std::string FormatDosAttrib(std::uint32_t bits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  return "0x" + digits;
}

namespace {

StoreCache& Stores() {
  static StoreCache cache;
  return cache;
}

// The stored bits of an open file or folder, and their change, through its descriptor.
std::optional<std::uint32_t> ReadStoreOfFd(AttributeStore store, int fd) {
  switch (store) {
    case AttributeStore::kFatIoctl: {
      std::uint32_t bits = 0;
      if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits) != 0) return std::nullopt;
      return bits;
    }
    case AttributeStore::kNtfsWord: {
      unsigned char word[4];
      if (fgetxattr(fd, kNtfsAttribName, word, sizeof word) == sizeof word) {
        return (std::uint32_t{word[0]} << 24) | (std::uint32_t{word[1]} << 16) | (std::uint32_t{word[2]} << 8) | word[3];
      }
      [[fallthrough]];
    }
    case AttributeStore::kDosAttrib: {
      char text[256];
      const ssize_t n = fgetxattr(fd, kDosAttribName, text, sizeof text);
      if (n < 0) return std::nullopt;
      return ParseDosAttrib(text, static_cast<std::size_t>(n));
    }
  }
  return std::nullopt;
}

bool WriteDosAttribOfFd(int fd, std::uint32_t bits) {
  const std::string text = FormatDosAttrib(bits & kStoredBits);
  return fsetxattr(fd, kDosAttribName, text.data(), text.size(), 0) == 0;
}

bool WriteStoreOfFd(AttributeStore store, int fd, std::uint32_t bits) {
  switch (store) {
    case AttributeStore::kFatIoctl: {
      std::uint32_t current = 0;
      if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &current) != 0) return false;
      bits = (current & ~kStoredBits) | (bits & kStoredBits);
      return ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &bits) == 0;
    }
    case AttributeStore::kNtfsWord: {
      unsigned char word[4] = {};
      std::uint32_t current = 0;
      if (fgetxattr(fd, kNtfsAttribName, word, sizeof word) == sizeof word) {
        current = (std::uint32_t{word[0]} << 24) | (std::uint32_t{word[1]} << 16) | (std::uint32_t{word[2]} << 8) | word[3];
      }
      const std::uint32_t value = (current & ~kStoredBits) | (bits & kStoredBits);
      const unsigned char out[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
      return fsetxattr(fd, kNtfsAttribName, out, sizeof out, 0) == 0 || WriteDosAttribOfFd(fd, bits);
    }
    case AttributeStore::kDosAttrib: return WriteDosAttribOfFd(fd, bits);
  }
  return false;
}

AttributeStore StoreOfFd(int fd, const struct stat& status) {
  return Stores().Get(status.st_dev, [fd]() -> std::optional<struct statfs> {
    struct statfs fs{};
    if (fstatfs(fd, &fs) != 0) return std::nullopt;
    return fs;
  });
}

}  // namespace

AttributeStore StoreOfHost(const std::string& host_path, const struct stat& status) {
  return Stores().Get(status.st_dev, [&host_path]() -> std::optional<struct statfs> {
    struct statfs fs{};
    if (statfs(host_path.c_str(), &fs) != 0) return std::nullopt;
    return fs;
  });
}

std::uint32_t AttributesOfHost(const std::string& host_path, const struct stat& status) {
  return AttributesOfHost(host_path, status, StoreOfHost(host_path, status));
}

std::uint32_t AttributesOfHost(const std::string& host_path, const struct stat& status, AttributeStore store) {
  return AttributesOfEntry(-1, nullptr, host_path, status, store);
}

std::uint32_t AttributesOfEntry(int dir_fd, const char* name, const std::string& host_path, const struct stat& status,
                                AttributeStore store) {
  if (S_ISLNK(status.st_mode)) {
    struct stat target{};
    const bool to_folder = stat(host_path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    return kAttrReparsePoint | (to_folder ? kAttrDirectory : 0);
  }
  const bool folder = S_ISDIR(status.st_mode);
  const std::optional<std::uint32_t> stored = store == AttributeStore::kDosAttrib && name != nullptr
                                                  ? ReadDosAttribAt(dir_fd, name, host_path)
                                                  : ReadStore(store, host_path);
  // A file nobody marked carries the archive bit, as a freshly written file does on Windows.
  std::uint32_t bits = stored.value_or(folder ? 0 : kAttrArchive) & kStoredBits;
  if (folder) bits |= kAttrDirectory;
  else if ((status.st_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
  return bits == 0 ? kAttrNormal : bits;
}

std::uint32_t AttributesOfOpenFile(int fd, const struct stat& status) {
  const bool folder = S_ISDIR(status.st_mode);
  const std::optional<std::uint32_t> stored = ReadStoreOfFd(StoreOfFd(fd, status), fd);
  std::uint32_t bits = stored.value_or(folder ? 0 : kAttrArchive) & kStoredBits;
  if (folder) bits |= kAttrDirectory;
  else if ((status.st_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
  return bits == 0 ? kAttrNormal : bits;
}

Status SetAttributesOfOpenFile(int fd, const struct stat& status, std::uint32_t attributes) {
  const std::uint32_t bits = attributes & kStoredBits;
  const AttributeStore store = StoreOfFd(fd, status);
  if (!S_ISDIR(status.st_mode)) {
    // The permission is the read-only bit that every Linux program honours.
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    const mode_t mode = (bits & kAttrReadOnly) ? (status.st_mode & ~writable) : (status.st_mode | S_IWUSR);
    if ((mode & 07777) != (status.st_mode & 07777) && store != AttributeStore::kFatIoctl && fchmod(fd, mode & 07777) != 0) {
      return FailFromErrno();
    }
  }
  if (!WriteStoreOfFd(store, fd, bits)) {
    // Without a store only the permission can carry anything; hidden and system would be lost.
    if ((errno == ENOTSUP || errno == EPERM) && (bits & (kAttrHidden | kAttrSystem)) == 0 && store != AttributeStore::kFatIoctl) {
      return kOk;
    }
    return FailFromErrno();
  }
  return kOk;
}

}  // namespace nox::sys::posix
