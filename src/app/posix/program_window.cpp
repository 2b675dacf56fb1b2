// The program's window, from the window module: looked for in the places of
// sys/posix/window_module_places.h from the program's own file (its real path, whatever link or
// name it was started by); the first place where there is a file is the one used.
#include "app/posix/program_window.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/gtk/window_module_entry.h"
#include "sys/posix/window_module_places.h"

namespace nox::app {
namespace {

using OpenWindowEntry = WindowHost* (*)();
using WindowBuildEntry = const char* (*)();

// The folder of the program's own file, links resolved; false when the system cannot say.
bool FindProgramFolder(std::string* folder) {
  char* real = realpath("/proc/self/exe", nullptr);
  if (real == nullptr) return false;
  const std::string path(real);
  std::free(real);
  *folder = path.substr(0, path.rfind('/'));
  return true;
}

// The module's path, or the reason there is none to load.
bool FindWindowModule(std::string* path, std::string* error) {
  std::string folder;
  if (!FindProgramFolder(&folder)) {
    *error = std::string("the program's own folder is unknown: ") + std::strerror(errno);
    return false;
  }
  const std::vector<std::string> places = sys::posix::WindowModulePlaces(folder);
  for (const std::string& place : places) {
    struct stat status;
    if (stat(place.c_str(), &status) == 0) {
      *path = place;
      return true;
    }
  }
  *error = std::string(sys::posix::kWindowModuleName) + " is in none of its places:";
  for (const std::string& place : places) *error += " " + place;
  return false;
}

// The window module's window opener, loaded with every symbol bound now, so that a module that
// does not fit the program fails here rather than in the middle of a run; null with the reason.
OpenWindowEntry LoadWindowModule(std::string* error) {
  std::string path;
  if (!FindWindowModule(&path, error)) return nullptr;
  // Never closed: GTK, once started, cannot be unloaded, and the window's code runs until the
  // process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : path + " cannot be loaded";
    return nullptr;
  }
  const auto build = reinterpret_cast<WindowBuildEntry>(dlsym(module, kWindowBuildEntry));
  const auto open = reinterpret_cast<OpenWindowEntry>(dlsym(module, kOpenWindowEntry));
  if (build == nullptr || open == nullptr) {
    *error = path + " is not a window module of this program";
    return nullptr;
  }
  if (std::strcmp(build(), NOX_PROGRAM_BUILD) != 0) {
    *error = path + " is of build " + build() + ", the program of build " + NOX_PROGRAM_BUILD;
    return nullptr;
  }
  return open;
}

}  // namespace

std::unique_ptr<WindowHost> OpenProgramWindow() {
  std::string error;
  const OpenWindowEntry open = LoadWindowModule(&error);
  if (open == nullptr) {
    std::fprintf(stderr, "noxwatch: the window cannot be shown: %s\n", error.c_str());
    return nullptr;
  }
  return std::unique_ptr<WindowHost>(open());
}

}  // namespace nox::app
