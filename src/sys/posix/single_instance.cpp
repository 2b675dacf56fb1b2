// One running instance on Linux: the first start holds an exclusive lock on a file in
// $XDG_RUNTIME_DIR and listens on a Unix socket beside it; a later start that finds the lock
// taken connects and asks for the window. Only requests from the same user are honoured.
#include "sys/posix/unique_fd.h"
#include "sys/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace nox::sys {
namespace {

constexpr char kRestoreRequest[] = "restore\n";

std::string RuntimeFolder() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
  std::string fallback = "/tmp/noxwatch-" + std::to_string(getuid());
  mkdir(fallback.c_str(), 0700);
  return fallback;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

}  // namespace

struct SingleInstance::State {
  std::string folder = RuntimeFolder();
  std::string lock_path = folder + "/noxwatch.lock";
  std::string socket_path = folder + "/noxwatch.sock";
  posix::UniqueFd lock;
  posix::UniqueFd listener;
  posix::UniqueFd wake_read, wake_write;
  std::thread thread;
  std::function<void()> on_restore;

  std::mutex mutex;
  std::condition_variable restore_changed;
  bool restore_requested = false;

  ~State() {
    if (thread.joinable()) {
      char byte = 0;
      static_cast<void>(!write(wake_write.get(), &byte, 1));
      thread.join();
    }
    if (listener.get() >= 0) unlink(socket_path.c_str());
  }

  void Listen() {
    for (;;) {
      pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      posix::UniqueFd client(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.get() < 0) continue;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) continue;
      char request[sizeof kRestoreRequest] = {};
      pollfd in{client.get(), POLLIN, 0};
      if (poll(&in, 1, 1000) <= 0) continue;
      ssize_t got = read(client.get(), request, sizeof request - 1);
      if (got != static_cast<ssize_t>(sizeof kRestoreRequest - 1) || std::memcmp(request, kRestoreRequest, got) != 0) continue;
      {
        std::lock_guard guard(mutex);
        restore_requested = true;
      }
      restore_changed.notify_all();
      if (on_restore) on_restore();
    }
  }
};

SingleInstance::SingleInstance() : state_(std::make_unique<State>()) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim(bool silent) {
  state_->lock.Reset(open(state_->lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (state_->lock.get() < 0) return true;
  if (flock(state_->lock.get(), LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return true;
  state_->lock.Reset();
  if (silent) return false;
  sockaddr_un address;
  if (!FillAddress(state_->socket_path, &address)) return false;
  posix::UniqueFd client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (client.get() >= 0 && connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    static_cast<void>(!write(client.get(), kRestoreRequest, sizeof kRestoreRequest - 1));
  }
  return false;
}

void SingleInstance::PublishWindow(std::uintptr_t, std::function<void()> on_restore) {
  State& s = *state_;
  if (s.lock.get() < 0 || s.thread.joinable()) return;
  sockaddr_un address;
  if (!FillAddress(s.socket_path, &address)) return;
  // The lock is ours, so a socket file left there belongs to an instance that is gone.
  unlink(s.socket_path.c_str());
  s.listener.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.listener.get() < 0) return;
  if (bind(s.listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s.listener.get(), 4) != 0) {
    s.listener.Reset();
    return;
  }
  chmod(s.socket_path.c_str(), 0600);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  s.wake_read.Reset(pipe_fds[0]);
  s.wake_write.Reset(pipe_fds[1]);
  s.on_restore = std::move(on_restore);
  s.thread = std::thread([&s] { s.Listen(); });
}

bool SingleInstance::WaitForRestoreRequest(std::uint32_t timeout_ms) {
  std::unique_lock guard(state_->mutex);
  return state_->restore_changed.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                          [this] { return state_->restore_requested; });
}

void SingleInstance::ResetRestoreRequest() {
  std::lock_guard guard(state_->mutex);
  state_->restore_requested = false;
}

}  // namespace nox::sys
