// Drive paths to host paths and back: the drive map gives the folder, the Windows path rules
// give the components, and each component that is not found with its exact spelling is
// looked up again without regard to case, as Windows would resolve it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "sys/posix/drive_map.h"

namespace nox::sys::posix {

struct HostPath {
  Drive drive;
  std::string path;         // the host path; for a missing last component, spelt as given
  bool exists = false;      // the last component is there (lstat succeeded)
  struct stat status{};     // lstat of `path` when it exists
};

// False, with LastError() set, when `path` is not a drive path (kPathNotFound, or
// kInvalidName for characters no name may hold), names a reserved device without the
// verbatim prefix (kFileNotFound), its drive is unknown or a folder on the way is missing (kPathNotFound),
// or its folder lies outside the drive through a symbolic link (kAccessDenied).
// A missing last component is no failure: `exists` is then false.
bool ResolveHostPath(const std::wstring& path, HostPath* out);

// The drive path of a host path: the deepest drive that holds it, else the reserved letter.
std::wstring DrivePathOfHost(std::string_view host_path);

// Name conversion between wide text and host bytes (UTF-8). Bytes that are not UTF-8 become
// U+DC80..U+DCFF, and the characters no Windows name may hold their mapped form
// (sys/mapped_names.h); both convert back to the same bytes, so every host name round-trips.
std::string HostNameOf(std::wstring_view name);
std::wstring WideNameOf(std::string_view host_name);
// Host text that is no name on a drive (a variable's value, a label, a user name): converted
// as WideNameOf does, but with every character kept as it stands.
std::wstring WideTextOf(std::string_view text);

// Opens a resolved path with open(2) `flags` (O_CLOEXEC and O_NONBLOCK added, EINTR
// retried). A symbolic link is followed only when its target stays inside the drive; otherwise
// kAccessDenied. Without O_DIRECTORY only a regular file is opened (kAccessDenied for pipes,
// devices and sockets). -1 with LastError() set on failure.
int OpenHostFile(const HostPath& path, int flags, mode_t mode = 0666);

// Whether a host path lies in the drive's folder (the folder itself included).
bool IsInsideDrive(const Drive& drive, std::string_view host_path);

}  // namespace nox::sys::posix
