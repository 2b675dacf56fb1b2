// The program's state folder as a drive path, for backups and the log.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "sys/last_error.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/posix/state_folder.h"
#include "sys/system_paths.h"

namespace nox::sys {
namespace {

constexpr char kMachineStateFolder[] = "/var/lib/noxwatch";

// Root's backups and log belong to the machine, not to root's home; a state folder named for
// the run (XDG_STATE_HOME, as a service or a test sets it) still counts.
std::string StateFolderOfUser() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  return geteuid() == 0 && (xdg == nullptr || *xdg != '/') ? std::string(kMachineStateFolder) : posix::StateFolder();
}

}  // namespace

Status GetLocalDataFolder(std::wstring* path) {
  const std::string folder = StateFolderOfUser();
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  mkdir(folder.c_str(), 0700);
  // Resolved once here: the changes made below it refuse every link on the way.
  std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), &free);
  if (!real) return posix::FailFromErrno();
  *path = posix::DrivePathOfHost(real.get());
  return kOk;
}

Status NameLocalDataFolder(std::wstring* path) {
  const std::string folder = StateFolderOfUser();
  // The deepest folder on the way that is there is resolved, as GetLocalDataFolder resolves the
  // whole; the rest is named as it would be made.
  std::string there = folder;
  std::unique_ptr<char, decltype(&free)> real(realpath(there.c_str(), nullptr), &free);
  while (!real && there.size() > 1) {
    const std::size_t slash = there.find_last_of('/');
    there.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    real.reset(realpath(there.c_str(), nullptr));
  }
  if (!real) return posix::FailFromErrno();
  *path = posix::DrivePathOfHost(std::string(real.get()) + folder.substr(there.size()));
  return kOk;
}

}  // namespace nox::sys
