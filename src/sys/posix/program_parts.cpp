// The Linux program's one part beside its file: the window module, found as the program finds it.
#include "sys/program_parts.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "sys/posix/host_path.h"
#include "sys/posix/window_module_places.h"

namespace nox::sys {

std::vector<std::wstring> FindProgramParts(const std::wstring& program) {
  posix::HostPath host;
  if (!posix::ResolveHostPath(program, &host)) return {};
  const std::string& path = host.path;
  for (const std::string& place : posix::WindowModulePlaces(path.substr(0, path.rfind('/')))) {
    struct stat status;
    if (stat(place.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    // Named without the installed layout's "..": the drive path of the file itself.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(place.c_str(), nullptr), &std::free);
    if (real == nullptr) continue;
    return {posix::DrivePathOfHost(real.get())};
  }
  return {};
}

}  // namespace nox::sys
