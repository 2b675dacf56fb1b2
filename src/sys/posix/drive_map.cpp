// The drive map: parsing NOXWATCH_DRIVES, detecting volumes from the mount table, and the
// process-wide map that the rest of the posix layer consults.
#include "sys/posix/drive_map.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "sys/volumes.h"

namespace nox::sys::posix {
namespace {

constexpr const char* kDrivesVariable = "NOXWATCH_DRIVES";
constexpr wchar_t kFirstDetectedLetter = L'D';

struct DriveTypeName {
  std::string_view name;
  DriveType type;
};
constexpr std::array<DriveTypeName, 5> kDriveTypeNames = {{
    {"removable", DriveType::kRemovable},
    {"fixed", DriveType::kFixed},
    {"ramdisk", DriveType::kRamdisk},
    {"cdrom", DriveType::kCdrom},
    {"remote", DriveType::kRemote},
}};

// The Linux system's own places are never drives, even on a removable disk (a live system).
constexpr std::array<std::string_view, 8> kSystemMountPoints = {"/", "/boot", "/boot/efi", "/usr", "/var", "/home", "/opt", "/tmp"};

bool IsWindowsFileSystem(std::string_view type) {
  return type == "vfat" || type == "msdos" || type == "exfat" || type == "ntfs" || type == "ntfs3" ||
         type == "fuseblk" || type == "fuse.ntfs-3g" || type == "fuseblk.ntfs-3g";
}

std::string CanonicalFolder(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return {};
  return buffer;
}

// mountinfo escapes blanks and backslashes in paths as three octal digits.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool RootOf(const std::string& folder, Drive* drive) {
  drive->root = CanonicalFolder(folder);
  struct stat st{};
  if (drive->root.empty() || stat(drive->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  drive->device = st.st_dev;
  return true;
}

void SortByLetter(DriveMap* map) {
  std::sort(map->drives.begin(), map->drives.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

struct MapCache {
  std::mutex mutex;
  std::shared_ptr<const DriveMap> map;
  bool from_environment = false;
  std::string mount_table;  // the table `map` was detected from
};

MapCache& Cache() {
  static MapCache cache;
  return cache;
}

}  // namespace

DriveMap ParseDriveSpec(std::string_view spec) {
  DriveMap map;
  const auto fail = [](std::string_view entry, std::string_view why) {
    DriveMap bad;
    bad.error = std::string(kDrivesVariable) + ": bad entry \"" + std::string(entry) + "\": " + std::string(why);
    return bad;
  };
  while (!spec.empty()) {
    const std::size_t end = std::min(spec.find(';'), spec.size());
    const std::string_view entry = spec.substr(0, end);
    spec.remove_prefix(end < spec.size() ? end + 1 : end);
    if (entry.empty()) continue;

    const std::size_t eq = entry.find('=');
    const std::size_t colon = entry.find(':');
    if (eq != 1 || colon == std::string_view::npos || colon < eq) return fail(entry, "expected LETTER=TYPE:/FOLDER");
    const char letter = entry[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return fail(entry, "not a drive letter");
    Drive drive;
    drive.letter = static_cast<wchar_t>(letter & ~0x20);
    if (drive.letter == kHostRootLetter) return fail(entry, "the letter is reserved for paths outside every drive");
    const auto same_letter = [&drive](const Drive& d) { return d.letter == drive.letter; };
    if (std::any_of(map.drives.begin(), map.drives.end(), same_letter)) return fail(entry, "the letter is given twice");

    const std::string_view type_name = entry.substr(eq + 1, colon - eq - 1);
    const auto type = std::find_if(kDriveTypeNames.begin(), kDriveTypeNames.end(),
                                   [type_name](const DriveTypeName& t) { return t.name == type_name; });
    if (type == kDriveTypeNames.end()) return fail(entry, "unknown drive type");
    drive.type = type->type;

    const std::string folder(entry.substr(colon + 1));
    if (folder.empty() || folder[0] != '/') return fail(entry, "the folder must be an absolute path");
    if (!RootOf(folder, &drive)) {
      // A removable drive whose folder is not there is an empty slot, as a card reader without
      // its card: no drive until a mount brings the folder.
      if (drive.type == DriveType::kRemovable) continue;
      return fail(entry, "the folder does not exist");
    }
    map.drives.push_back(std::move(drive));
  }
  SortByLetter(&map);
  return map;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::istringstream line{std::string(text.substr(0, end))};
    text.remove_prefix(end < text.size() ? end + 1 : end);

    std::vector<std::string> fields;
    for (std::string field; line >> field;) fields.push_back(std::move(field));
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // id, parent, major:minor, root, mount point, options, [optional...], "-", type, source
    if (fields.size() < 9 || dash < fields.begin() + 6 || fields.end() - dash < 3) continue;
    MountEntry mount;
    char tail = 0;
    if (std::sscanf(fields[2].c_str(), "%u:%u%c", &mount.major, &mount.minor, &tail) != 2) continue;
    mount.mount_point = UnescapeMountField(fields[4]);
    mount.fs_type = *(dash + 1);
    mount.source = UnescapeMountField(*(dash + 2));
    if (mount.mount_point.empty() || mount.mount_point[0] != '/') continue;
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

bool IsRemovableMount(const MountEntry& mount) {
  dev_t device = makedev(mount.major, mount.minor);
  struct stat st{};
  if (mount.source.starts_with("/dev/") && stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) device = st.st_rdev;
  if (major(device) == 0) return false;  // no block device behind it (tmpfs, fuse, ...)

  const std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string disk = CanonicalFolder(link);
  if (disk.empty()) return false;
  if (access((disk + "/partition").c_str(), F_OK) == 0) disk.erase(disk.rfind('/'));
  if (ReadWholeFile((disk + "/removable").c_str()).starts_with("1")) return true;
  return disk.find("/usb") != std::string::npos;
}

DriveMap DetectDrives(const std::vector<MountEntry>& mounts, const std::function<bool(const MountEntry&)>& is_removable,
                      const DriveMap* previous) {
  struct Candidate {
    const MountEntry* mount;
    DriveType type;
    dev_t device;
    std::string root;
  };
  std::vector<Candidate> found;
  for (const MountEntry& mount : mounts) {
    if (std::find(kSystemMountPoints.begin(), kSystemMountPoints.end(), mount.mount_point) != kSystemMountPoints.end()) continue;
    const bool removable = is_removable(mount);
    if (!removable && !IsWindowsFileSystem(mount.fs_type)) continue;
    const dev_t device = makedev(mount.major, mount.minor);
    // A volume mounted twice (bind mounts) is one drive.
    if (std::any_of(found.begin(), found.end(), [device](const Candidate& c) { return c.device == device; })) continue;
    found.push_back({&mount, removable ? DriveType::kRemovable : DriveType::kFixed, device, mount.mount_point});
  }

  DriveMap map;
  std::vector<Candidate*> unassigned;
  for (Candidate& c : found) {
    const Drive* before = nullptr;
    if (previous != nullptr) {
      for (const Drive& d : previous->drives) {
        if (d.root == c.root) before = &d;
      }
    }
    if (before == nullptr) {
      unassigned.push_back(&c);
      continue;
    }
    Drive drive = *before;
    drive.type = c.type;
    if (RootOf(c.root, &drive)) map.drives.push_back(std::move(drive));
  }
  wchar_t next = kFirstDetectedLetter;
  for (Candidate* c : unassigned) {
    const auto taken = [&map](wchar_t letter) {
      return std::any_of(map.drives.begin(), map.drives.end(), [letter](const Drive& d) { return d.letter == letter; });
    };
    while (next < kHostRootLetter && taken(next)) ++next;
    if (next >= kHostRootLetter) break;
    Drive drive;
    drive.letter = next;
    drive.type = c->type;
    if (RootOf(c->root, &drive)) map.drives.push_back(std::move(drive));
  }
  SortByLetter(&map);
  return map;
}

std::shared_ptr<const DriveMap> CurrentDriveMap(bool refresh_mounts) {
  MapCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  if (cache.map != nullptr && cache.from_environment) return cache.map;
  if (cache.map == nullptr) {
    if (const char* spec = std::getenv(kDrivesVariable); spec != nullptr) {
      cache.map = std::make_shared<const DriveMap>(ParseDriveSpec(spec));
      cache.from_environment = true;
      return cache.map;
    }
  }
  if (cache.map != nullptr && !refresh_mounts) return cache.map;
  std::string table = ReadWholeFile("/proc/self/mountinfo");
  if (cache.map == nullptr || table != cache.mount_table) {
    cache.map = std::make_shared<const DriveMap>(DetectDrives(ParseMountInfo(table), IsRemovableMount, cache.map.get()));
    cache.mount_table = std::move(table);
  }
  return cache.map;
}

void ReloadDriveMap() {
  MapCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.map.reset();
  cache.from_environment = false;
  cache.mount_table.clear();
}

void UseDriveMap(DriveMap map) {
  MapCache& cache = Cache();
  std::lock_guard lock(cache.mutex);
  cache.map = std::make_shared<const DriveMap>(std::move(map));
  cache.from_environment = true;
  cache.mount_table.clear();
}

const Drive* FindDrive(const DriveMap& map, wchar_t letter) {
  if (letter == kHostRootLetter) {
    static const Drive host_root = [] {
      Drive d;
      d.letter = kHostRootLetter;
      d.type = DriveType::kNoRootDir;
      d.root = "/";
      struct stat st{};
      if (stat("/", &st) == 0) d.device = st.st_dev;
      return d;
    }();
    return &host_root;
  }
  for (const Drive& d : map.drives) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

}  // namespace nox::sys::posix
