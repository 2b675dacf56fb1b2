// Starting programs on Linux: posix_spawn with an argument vector (never a shell), and a
// detached thread that reaps each child, so that no zombie is left and no SIGCHLD handler
// of the process is needed.
#include "sys/program_start.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/posix/spawn_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"

extern char** environ;

namespace nox::sys {
namespace {

void ReapLater(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child stays a zombie until this process ends, which is harmless.
  }
}

// `search_path`: look `file` up on PATH as a command name rather than taking it as a path.
Status Spawn(const std::string& file, const std::vector<std::string>& arguments, bool search_path) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix::SpawnAttributes attributes;
  pid_t pid = 0;
  const int rc = search_path ? posix_spawnp(&pid, file.c_str(), nullptr, attributes.get(), argv.data(), environ)
                             : posix_spawn(&pid, file.c_str(), nullptr, attributes.get(), argv.data(), environ);
  if (rc != 0) {
    errno = rc;
    return posix::FailFromErrno();
  }
  ReapLater(pid);
  SetLastError(win32_error::kSuccess);
  return kOk;
}

// The host path of an existing file or folder.
Status ExistingHostPath(const std::wstring& path, std::string* host) {
  posix::HostPath resolved;
  if (!posix::ResolveHostPath(path, &resolved)) return StatusFromWin32(LastError());
  if (!resolved.exists) return posix::FailWith(win32_error::kFileNotFound);
  *host = resolved.path;
  return kOk;
}

Status OpenWithXdg(const std::wstring& path) {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(LastError());
  std::string host;
  const Status status = ExistingHostPath(path, &host);
  if (Failed(status)) return status;
  // A missing xdg-open fails the spawn with ENOENT, i.e. ERROR_FILE_NOT_FOUND.
  return Spawn("xdg-open", {"xdg-open", host}, true);
}

}  // namespace

// Linux programs have no window to show or hide at start, so `show_window` has no effect.
Status StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments, bool /*show_window*/) {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(LastError());
  std::string host;
  const Status status = ExistingHostPath(program, &host);
  if (Failed(status)) return status;
  std::vector<std::string> argv{host};
  for (const std::wstring& a : arguments) argv.push_back(posix::HostNameOf(a));
  return Spawn(host, argv, false);
}

Status OpenWithDesktop(const std::wstring& path) { return OpenWithXdg(path); }

// The desktop's handler for a text file is its text viewer.
Status OpenInTextViewer(const std::wstring& path) { return OpenWithXdg(path); }

Status OpenWebAddress(const std::wstring& address) {
  if (CheckFault(FaultOp::kStartProgram)) return StatusFromWin32(LastError());
  // Only web addresses: anything else would let the handler open a local file or program.
  if (!IsWebAddress(address)) return posix::FailWith(win32_error::kInvalidParameter);
  return Spawn("xdg-open", {"xdg-open", posix::HostNameOf(address)}, true);
}

}  // namespace nox::sys
