// Processes on Linux through /proc. A process's image is /proc/<id>/exe mapped to a drive
// path; ending one is SIGKILL, sent through a pidfd so that the image check and the signal
// concern the same process even if its id is reused in between.
#include "sys/processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"

// Older C libraries lack the numbers; they are the same on every architecture.
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace nox::sys {
namespace {

// A vanished process reads as Windows reports an unknown process id to OpenProcess.
Status FailFromProcessErrno() {
  return errno == ESRCH ? posix::FailWith(win32_error::kInvalidParameter) : posix::FailFromErrno();
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ProcFile(std::uint32_t id, const char* name) { return "/proc/" + std::to_string(id) + "/" + name; }

// The short command name and the state letter from /proc/<id>/stat: "12 (name) S ...". The
// name may itself hold spaces and parentheses, so it ends at the last ')'.
bool ReadStat(std::uint32_t id, std::string* name, char* state) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(ProcFile(id, "stat").c_str(), "re"), std::fclose);
  if (file == nullptr) return false;
  char buffer[512];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
  const std::string_view text(buffer, n);
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open || close + 2 >= text.size()) {
    return false;
  }
  *name = std::string(text.substr(open + 1, close - open - 1));
  *state = text[close + 2];
  return true;
}

// The host path of the image; errno set on failure (ENOENT for kernel threads and ended processes).
bool ReadImageHostPath(std::uint32_t id, std::string* host) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink(ProcFile(id, "exe").c_str(), buffer, sizeof buffer);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) >= sizeof buffer) {
    errno = ENAMETOOLONG;
    return false;
  }
  host->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

// kOk when the image of `id` matches `expected` right now.
Status CheckImage(std::uint32_t id, std::wstring_view expected) {
  std::string host;
  if (!ReadImageHostPath(id, &host)) return errno == ENOENT ? posix::FailWith(win32_error::kInvalidParameter) : FailFromProcessErrno();
  if (!ImageMatches(posix::DrivePathOfHost(host), expected)) return posix::FailWith(win32_error::kAccessDenied);
  return kOk;
}

Status Signal(pid_t pid, int pidfd) {
  const long rc = pidfd >= 0 ? syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) : kill(pid, SIGKILL);
  if (rc != 0) return FailFromProcessErrno();
  SetLastError(win32_error::kSuccess);
  return kOk;
}

}  // namespace

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

Status SnapshotProcesses(std::vector<ProcessEntry>* processes) {
  if (CheckFault(FaultOp::kListProcesses)) return StatusFromWin32(LastError());
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc"), closedir);
  if (dir == nullptr) return posix::FailFromErrno(posix::ErrnoContext::kDirectory);
  std::vector<ProcessEntry> out;
  while (const dirent* entry = readdir(dir.get())) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(entry->d_name, &end, 10);
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || *end != '\0' || id > UINT32_MAX) continue;
    std::string name;
    char state = 0;
    // Gone since the listing, or ended and waiting for its parent: Windows lists neither.
    if (!ReadStat(static_cast<std::uint32_t>(id), &name, &state) || state == 'Z' || state == 'X') continue;
    // The image's file name where it can be read; else the kernel's short name (kernel
    // threads, other users' processes).
    std::string host;
    if (ReadImageHostPath(static_cast<std::uint32_t>(id), &host)) name = host.substr(host.rfind('/') + 1);
    out.push_back({static_cast<std::uint32_t>(id), posix::WideNameOf(name)});
  }
  *processes = std::move(out);
  return kOk;
}

Status GetProcessImagePath(std::uint32_t id, std::wstring* path) {
  if (CheckFault(FaultOp::kOpenProcess)) return StatusFromWin32(LastError());
  std::string host;
  if (!ReadImageHostPath(id, &host)) return errno == ENOENT ? posix::FailWith(win32_error::kInvalidParameter) : FailFromProcessErrno();
  *path = posix::DrivePathOfHost(host);
  return kOk;
}

Status EndProcessIfImage(std::uint32_t id, std::wstring_view expected) {
  if (CheckFault(FaultOp::kOpenProcess)) return StatusFromWin32(LastError());
  if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) return posix::FailWith(win32_error::kInvalidParameter);
  const auto pid = static_cast<pid_t>(id);
  // The pidfd names this very process: if it ends and its id is reused after the check, the
  // signal fails with ESRCH instead of reaching the newcomer.
  // Kernels before 5.3 lack pidfds (ENOSYS), and some sandboxes refuse unknown calls (EPERM,
  // which pidfd_open itself never reports); then the check right before kill() must do.
  const UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.get() < 0 && errno != ENOSYS && errno != EPERM) return FailFromProcessErrno();
  const Status checked = CheckImage(id, expected);
  if (Failed(checked)) return checked;
  if (CheckFault(FaultOp::kEndProcess)) return StatusFromWin32(LastError());
  return Signal(pid, pidfd.get());
}

// SIGKILL cannot be caught, blocked or ignored, so a process that EndProcessIfImage reached
// is already ending: there is no second stage to run.
Status ForceEndProcess(std::uint32_t /*id*/, std::wstring_view /*expected*/) { return kOk; }

Status EnableTokenPrivilege(const std::wstring& /*name*/) { return posix::FailWith(win32_error::kNotSupported); }

}  // namespace nox::sys
