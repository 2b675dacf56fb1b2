// A restart on Linux goes through systemd, which checks whether this user may restart.
#include "sys/system_restart.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/spawn_attributes.h"

extern char** environ;

namespace nox::sys {

Status RestartSystem() {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(LastError());
  char program[] = "systemctl";
  char verb[] = "reboot";
  char* argv[] = {program, verb, nullptr};
  posix::SpawnAttributes attributes;
  pid_t pid = 0;
  if (const int rc = posix_spawnp(&pid, program, nullptr, attributes.get(), argv, environ); rc != 0) {
    errno = rc;
    return posix::FailFromErrno();
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return posix::FailFromErrno();
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kOk : posix::FailWith(win32_error::kAccessDenied);
}

}  // namespace nox::sys
