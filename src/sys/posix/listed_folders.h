// The folders being listed, with the descriptors their listings hold open. A walk opens the
// files of the folder it lists one after the other; opening each relative to the listing's
// descriptor takes one name instead of a walk down the whole path, and the folder itself was
// resolved inside its drive when its listing began.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace nox::sys::posix {

// Registers `host_folder` with the descriptor of its open listing for as long as it lives.
// The listing owns the descriptor and keeps it open longer than this registration.
class ListedFolder {
 public:
  ListedFolder(std::string host_folder, int fd);
  ~ListedFolder();
  ListedFolder(const ListedFolder&) = delete;
  ListedFolder& operator=(const ListedFolder&) = delete;

 private:
  std::uint64_t token_;
};

// Opens `name`, one name without separators, in the folder this thread lists as `host_folder`
// (spelt exactly as its listing resolved it), with `flags` and O_CLOEXEC. -1 when no such
// listing is open here, or as openat failed (errno).
int OpenInListedFolder(std::string_view host_folder, const std::string& name, int flags);
// The lstat of `name` in the folder this thread lists as `host_folder`; false when no such
// listing is open here or the entry is not there.
bool StatInListedFolder(std::string_view host_folder, const std::string& name, struct stat* status);

}  // namespace nox::sys::posix
