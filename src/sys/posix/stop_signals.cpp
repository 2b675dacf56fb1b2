// SIGTERM and SIGINT, blocked in every thread and read from a signalfd by a thread of their
// own, so that the receiver runs as ordinary code rather than in a signal handler.
#include "sys/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

#include "sys/posix/unique_fd.h"

namespace nox::sys {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

struct StopSignals::State {
  posix::UniqueFd signals;
  posix::UniqueFd wake;
  sigset_t previous_mask{};
  std::function<void()> on_stop;
  std::thread thread;

  void Run() {
    std::array<pollfd, 2> fds{{{wake.get(), POLLIN, 0}, {signals.get(), POLLIN, 0}}};
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents != 0) return;
      signalfd_siginfo info{};
      if (read(signals.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) on_stop();
    }
  }
};

StopSignals::StopSignals() = default;

StopSignals::~StopSignals() {
  if (!state_) return;
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot block or fail short of a counter overflow.
  [[maybe_unused]] const ssize_t written = write(state_->wake.get(), &one, sizeof one);
  state_->thread.join();
  // A signal that arrives from here on ends the program as it would have without us.
  pthread_sigmask(SIG_SETMASK, &state_->previous_mask, nullptr);
}

Status StopSignals::Start(std::function<void()> on_stop) {
  if (state_ || !on_stop) return kFail;
  auto state = std::make_unique<State>();
  const sigset_t set = StopSet();
  if (pthread_sigmask(SIG_BLOCK, &set, &state->previous_mask) != 0) return kFail;
  state->signals = posix::UniqueFd(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
  state->wake = posix::UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (state->signals.get() < 0 || state->wake.get() < 0) {
    pthread_sigmask(SIG_SETMASK, &state->previous_mask, nullptr);
    return kFail;
  }
  state->on_stop = std::move(on_stop);
  try {
    state->thread = std::thread([raw = state.get()] { raw->Run(); });
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &state->previous_mask, nullptr);
    return kFail;
  }
  state_ = std::move(state);
  return kOk;
}

}  // namespace nox::sys
