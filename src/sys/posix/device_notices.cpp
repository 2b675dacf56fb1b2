// The Linux volume monitor: one thread polls the kernel's uevent socket (block devices coming
// and going) and /proc/self/mountinfo (POLLPRI on a mount table change). After either it
// compares the drive letters of the drive map with those it saw before.
#include "sys/posix/unique_fd.h"
#include "sys/device_notices.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "sys/path_rules.h"
#include "sys/posix/drive_map.h"
#include "sys/posix/uevent.h"
#include "sys/volumes.h"

namespace nox::sys {
namespace {

// The kernel's own broadcast group; udev re-broadcasts on another group with its own header.
constexpr unsigned kKernelUeventGroup = 1;

posix::UniqueFd OpenUeventSocket() {
  posix::UniqueFd fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT));
  if (fd.get() < 0) return fd;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = kKernelUeventGroup;
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return posix::UniqueFd();
  return fd;
}

std::uint32_t CurrentUnitMask() {
  std::uint32_t mask = 0;
  for (const std::wstring& root : LogicalDriveRoots()) {
    const wchar_t letter = DriveLetterOf(root);
    if (letter >= L'A' && letter <= L'Z') mask |= 1u << (letter - L'A');
  }
  return mask;
}

struct Drained {
  bool block_event = false;
  bool block_removed = false;
};

// Reads every queued message. Only the kernel (port 0) is believed; a lost message (the
// queue overflowed) is treated as a block event so that the drives are looked at again.
Drained DrainUevents(int fd) {
  Drained drained;
  std::array<char, 8192> buffer;
  for (;;) {
    sockaddr_nl sender{};
    iovec part{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    const ssize_t size = recvmsg(fd, &message, 0);
    if (size < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOBUFS) {
        drained.block_event = true;
        continue;
      }
      return drained;
    }
    if (sender.nl_pid != 0) continue;
    const posix::Uevent event = posix::ParseUevent(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
    if (!event.block_device) continue;
    drained.block_event = true;
    if (event.action == posix::UeventAction::kRemove) drained.block_removed = true;
  }
}

}  // namespace

struct VolumeMonitor::State {
  posix::UniqueFd wake;
  posix::UniqueFd uevents;
  posix::UniqueFd mounts;
  VolumeNotice notice;
  std::uint32_t known_mask = 0;
  std::thread thread;

  void Run();
  void Recheck(bool block_removed);
};

void VolumeMonitor::State::Recheck(bool block_removed) {
  // A detected map follows the mount table by itself and keeps the letters of volumes that
  // stay; only a configured map has to be read again, so that a changed configuration shows.
  if (std::getenv("NOXWATCH_DRIVES") != nullptr) posix::ReloadDriveMap();
  const std::uint32_t mask = CurrentUnitMask();
  const std::uint32_t arrived = mask & ~known_mask;
  const std::uint32_t gone = known_mask & ~mask;
  known_mask = mask;
  if (arrived != 0) notice(VolumeEvent::kArrival, arrived);
  if (gone != 0 || block_removed) notice(VolumeEvent::kRemoval, gone);
}

void VolumeMonitor::State::Run() {
  std::array<pollfd, 3> fds{{{wake.get(), POLLIN, 0}, {uevents.get(), POLLIN, 0}, {mounts.get(), POLLPRI, 0}}};
  for (;;) {
    // A descriptor of -1 is ignored by poll, so a missing source simply never fires.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    bool changed = false;
    bool block_removed = false;
    if (fds[1].revents != 0) {
      const Drained drained = DrainUevents(uevents.get());
      changed = drained.block_event;
      block_removed = drained.block_removed;
    }
    // The kernel reports a mount table change once per descriptor, as POLLPRI with POLLERR.
    if ((fds[2].revents & (POLLPRI | POLLERR)) != 0) changed = true;
    if (changed) Recheck(block_removed);
  }
}

VolumeMonitor::VolumeMonitor() = default;

VolumeMonitor::~VolumeMonitor() { Stop(); }

Status VolumeMonitor::Start(VolumeNotice notice) {
  if (state_ || !notice) return kFail;
  auto state = std::make_unique<State>();
  state->wake = posix::UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (state->wake.get() < 0) return kFail;
  state->uevents = OpenUeventSocket();
  state->mounts = posix::UniqueFd(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  if (state->uevents.get() < 0 && state->mounts.get() < 0) return kFail;
  state->notice = std::move(notice);
  state->known_mask = CurrentUnitMask();
  try {
    state->thread = std::thread([raw = state.get()] { raw->Run(); });
  } catch (const std::system_error&) {
    return kFail;
  }
  state_ = std::move(state);
  return kOk;
}

void VolumeMonitor::Stop() {
  if (!state_) return;
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot block or fail short of a counter overflow.
  [[maybe_unused]] const ssize_t written = write(state_->wake.get(), &one, sizeof one);
  state_->thread.join();
  state_.reset();
}

}  // namespace nox::sys
