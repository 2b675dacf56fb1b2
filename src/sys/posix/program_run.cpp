// Running a program to its end on Linux: posix_spawn with an argument vector (never a shell),
// waitpid polled against a deadline, SIGKILL when the time is up. The child is always reaped
// here, so it never outlives the call as a zombie.
#include "sys/program_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/spawn_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"

extern char** environ;

namespace nox::sys {
namespace {

std::string HostArgument(const std::wstring& argument) {
  posix::HostPath resolved;
  if (DriveLetterOf(argument) != 0 && posix::ResolveHostPath(argument, &resolved)) return resolved.path;
  return posix::HostNameOf(argument);
}

// Blocks until the child has gone; *status as waitpid gives it.
void Reap(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Status RunProgramAndWait(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         std::uint32_t time_limit_ms, std::uint32_t* exit_code) {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(LastError());
  posix::HostPath resolved;
  if (!posix::ResolveHostPath(program, &resolved)) return StatusFromWin32(LastError());
  if (!resolved.exists) return posix::FailWith(win32_error::kFileNotFound);

  std::vector<std::string> strings{resolved.path};
  for (const std::wstring& a : arguments) strings.push_back(HostArgument(a));
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix::SpawnAttributes setup;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, resolved.path.c_str(), nullptr, setup.get(), argv.data(), environ);
  if (rc != 0) {
    errno = rc;
    return posix::FailFromErrno();
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(time_limit_ms);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return posix::FailFromErrno();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      kill(pid, SIGKILL);
      Reap(pid, &status);
      return posix::FailWith(kProgramTimedOutError);
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(10)));
  }
  *exit_code = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                                 : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  SetLastError(win32_error::kSuccess);
  return kOk;
}

}  // namespace nox::sys
