// The program's folder on Linux: a system folder, or one the process cannot write, keeps
// nothing of the program's.
#include "sys/program_folder_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>

namespace nox::sys {
namespace {

constexpr std::array<std::string_view, 9> kSystemFolders = {"/usr", "/bin", "/sbin", "/lib", "/lib32",
                                                           "/lib64", "/libx32", "/opt", "/etc"};

bool IsInSystemFolder(std::string_view path) {
  for (std::string_view folder : kSystemFolders) {
    if (path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/')) return true;
  }
  return false;
}

}  // namespace

bool ProgramFolderTakesState() {
  char program[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", program, sizeof program - 1);
  if (size <= 0) return false;
  const std::string path(program, static_cast<std::size_t>(size));
  const std::string folder = path.substr(0, std::max<std::size_t>(path.find_last_of('/'), 1));
  if (IsInSystemFolder(folder)) return false;
  // The effective user's access, so that root is refused only a read-only mount.
  return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace nox::sys
