// The Linux test environment: a removable E: and a fixed F: over fresh temporary folders, a
// fresh registry store, a private home with its runtime, state, data and configuration
// folders and a desktop, and a unit folder and a udev rules folder of its own (so that
// installing the boot-time cleaner or switching the write protection never touches the
// system's), all removed at exit.
#include "support/test_environment.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sys/posix/drive_map.h"

namespace nox::test {
namespace {

std::string g_base;

void RemoveBase() {
  std::error_code ignored;
  if (!g_base.empty()) std::filesystem::remove_all(g_base, ignored);
}

std::string MakeFolder(const std::string& name) {
  const std::string path = g_base + "/" + name;
  std::filesystem::create_directory(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

}  // namespace

void PrepareTestEnvironment() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/noxwatch-tests-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  g_base = pattern;
  std::atexit(RemoveBase);

  const std::string drives = "E=removable:" + MakeFolder("e") + ";F=fixed:" + MakeFolder("f");
  setenv("NOXWATCH_DRIVES", drives.c_str(), 1);
  setenv("NOXWATCH_REGISTRY", (g_base + "/registry.sqlite3").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", MakeFolder("runtime").c_str(), 1);
  setenv("XDG_STATE_HOME", MakeFolder("state").c_str(), 1);
  // Installs and shortcuts go to the user's folders; these are the test's own.
  setenv("HOME", MakeFolder("home").c_str(), 1);
  setenv("XDG_DATA_HOME", MakeFolder("data").c_str(), 1);
  const std::string config = MakeFolder("config");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << MakeFolder("desktop") << "\"\n";
  setenv("NOXWATCH_UNIT_FOLDER", MakeFolder("units").c_str(), 1);
  setenv("NOXWATCH_UDEV_RULES_FOLDER", MakeFolder("udev-rules").c_str(), 1);
  sys::posix::ReloadDriveMap();
}

std::wstring RemovableTestRoot() { return L"E:\\"; }

bool RunningUnderWine() { return false; }

}  // namespace nox::test
