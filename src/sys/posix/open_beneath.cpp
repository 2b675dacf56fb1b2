// Opening beneath the drive's root with openat2: the kernel refuses any step out of the root
// while it walks, which is what the resolution's containment check establishes otherwise.
#include "sys/posix/open_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "sys/path_rules.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/host_path.h"
#include "sys/posix/listed_folders.h"
#include "sys/posix/unique_fd.h"

namespace nox::sys::posix {

int OpenExistingBeneathDrive(const std::wstring& path, std::uint64_t* size) {
  // Whatever the resolution would refuse or treat specially is left to it.
  DrivePath parsed;
  if (!ParseDrivePath(path, &parsed) || parsed.components.empty()) return -1;
  if (!path.starts_with(L"\\\\?\\") && IsReservedDeviceName(parsed.components.back())) return -1;
  const std::shared_ptr<const DriveMap> map = CurrentDriveMap();
  const Drive* drive = FindDrive(*map, parsed.drive);
  if (drive == nullptr) return -1;
  std::string relative;  // below the root
  std::string folder = drive->root;
  std::string name;
  for (const std::wstring& component : parsed.components) {
    if (component.find(L'/') != std::wstring::npos) return -1;
    if (!name.empty()) {
      if (folder != "/") folder += '/';
      folder += name;
    }
    name = HostNameOf(component);
    if (!relative.empty()) relative += '/';
    relative += name;
  }

  // Never blocking: a pipe on a drive would hold the open forever.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // A file of the folder being listed is one name away from the listing's descriptor.
  UniqueFd file(OpenInListedFolder(folder, name, kFlags));
  if (!file.valid()) {
    const UniqueFd root(open(drive->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return -1;
    open_how how{};
    how.flags = kFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    do {
      file.Reset(static_cast<int>(syscall(SYS_openat2, root.get(), relative.c_str(), &how, sizeof how)));
    } while (!file.valid() && errno == EINTR);
  }
  struct stat st{};
  if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
  return file.Release();
}

}  // namespace nox::sys::posix
