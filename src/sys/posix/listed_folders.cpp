// One registry for the whole process: a listing may end on another thread than the one that
// began it, and its entry must go with it before its descriptor number is used again.
#include "sys/posix/listed_folders.h"

#include <fcntl.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace nox::sys::posix {
namespace {

struct Entry {
  std::uint64_t token;
  std::thread::id thread;
  std::string folder;
  int fd;
};

struct Registry {
  std::mutex mutex;
  std::uint64_t next_token = 1;
  std::vector<Entry> entries;  // innermost listing last
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

ListedFolder::ListedFolder(std::string host_folder, int fd) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  token_ = registry.next_token++;
  registry.entries.push_back({token_, std::this_thread::get_id(), std::move(host_folder), fd});
}

ListedFolder::~ListedFolder() {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  std::erase_if(registry.entries, [this](const Entry& entry) { return entry.token == token_; });
}

// Runs `use` with the descriptor of this thread's listing of `host_folder`, holding the
// registry so that no listing closes the descriptor meanwhile; -1 (ENOENT) without one.
template <typename Use>
int WithListedFolder(std::string_view host_folder, Use use) {
  Registry& registry = TheRegistry();
  const std::thread::id self = std::this_thread::get_id();
  const std::lock_guard lock(registry.mutex);
  for (auto entry = registry.entries.rbegin(); entry != registry.entries.rend(); ++entry) {
    if (entry->thread == self && entry->folder == host_folder) return use(entry->fd);
  }
  errno = ENOENT;
  return -1;
}

int OpenInListedFolder(std::string_view host_folder, const std::string& name, int flags) {
  return WithListedFolder(host_folder, [&](int folder_fd) {
    int fd;
    do {
      fd = openat(folder_fd, name.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  });
}

bool StatInListedFolder(std::string_view host_folder, const std::string& name, struct stat* status) {
  return WithListedFolder(host_folder, [&](int folder_fd) {
           return fstatat(folder_fd, name.c_str(), status, AT_SYMLINK_NOFOLLOW);
         }) == 0;
}

}  // namespace nox::sys::posix
