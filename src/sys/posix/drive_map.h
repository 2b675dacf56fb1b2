// Drive letters on Linux: which host folder each letter stands for, either detected from the
// mounted volumes or given by NOXWATCH_DRIVES. Paths outside every drive use the reserved
// letter, whose root is the host root "/"; drive listings leave it out.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sys/volumes.h"

namespace nox::sys::posix {

inline constexpr wchar_t kHostRootLetter = L'Z';

struct Drive {
  wchar_t letter = 0;   // upper case
  DriveType type = DriveType::kUnknown;
  std::string root;     // canonical host folder, no trailing '/' (except "/")
  dev_t device = 0;     // st_dev of the root when the map was made
};

struct DriveMap {
  std::vector<Drive> drives;  // alphabetical
  std::string error;          // non-empty: the configuration is unusable and `drives` is empty
};

// One line of /proc/self/mountinfo.
struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mount_point;
  std::string fs_type;
  std::string source;
};

// Parses "E=removable:/media/u/STICK;F=fixed:/srv/data"; each folder must exist, except that
// a removable drive whose folder is missing is left out, as an empty slot.
DriveMap ParseDriveSpec(std::string_view spec);
// Unparseable lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// Letters from D: for removable volumes and for volumes with a Windows file system.
// `previous` keeps the letters of volumes that are still mounted.
DriveMap DetectDrives(const std::vector<MountEntry>& mounts, const std::function<bool(const MountEntry&)>& is_removable,
                      const DriveMap* previous = nullptr);
// Whether the block device of a mount is removable or sits on the USB bus (sysfs).
bool IsRemovableMount(const MountEntry& mount);

// The map in force: NOXWATCH_DRIVES when set (read once), else the mounted volumes. With
// `refresh_mounts`, a changed mount table is read again so that plugged drives appear; path
// resolution leaves it off, since it runs for every file.
std::shared_ptr<const DriveMap> CurrentDriveMap(bool refresh_mounts = false);
// Forgets the map so that the next use reads the environment again (tests).
void ReloadDriveMap();
// Puts `map` in force for the rest of the process, in place of NOXWATCH_DRIVES and detection:
// the drives a command line names.
void UseDriveMap(DriveMap map);

// The drive of `letter` in `map`, or null; the reserved letter gives the host root.
const Drive* FindDrive(const DriveMap& map, wchar_t letter);

}  // namespace nox::sys::posix
