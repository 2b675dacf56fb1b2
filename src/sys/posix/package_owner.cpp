// Package ownership from dpkg's own record: info/<package>.list names every file the
// package installed, one absolute path a line.
#include "sys/package_owner.h"

#include <cstdlib>
#include <fstream>
#include <memory>

#include "sys/posix/host_path.h"

namespace nox::sys {
namespace {
constexpr char kDefaultAdminFolder[] = "/var/lib/dpkg";
constexpr char kPackageList[] = "/info/noxwatch.list";
}  // namespace

bool IsOwnedByPackage(const std::wstring& program) {
  posix::HostPath host;
  if (!posix::ResolveHostPath(program, &host) || !host.exists) return false;
  // dpkg lists the path it unpacked, with the folders' links as the package has them; the
  // running program's path has them resolved, so the listed path is resolved too.
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(host.path.c_str(), nullptr), &std::free);
  if (real == nullptr) return false;
  const char* admin = std::getenv("DPKG_ADMINDIR");
  std::ifstream list(std::string(admin != nullptr && *admin != '\0' ? admin : kDefaultAdminFolder) + kPackageList);
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() != '/') continue;
    const std::unique_ptr<char, decltype(&std::free)> listed(realpath(line.c_str(), nullptr), &std::free);
    if (listed != nullptr && std::string_view(listed.get()) == real.get()) return true;
  }
  return false;
}

}  // namespace nox::sys
