// Shortcuts on Linux: XDG desktop entries for the user (no root needed), in
// $XDG_DATA_HOME/applications and on the desktop that xdg-user-dir names. The program itself
// goes below $XDG_DATA_HOME. Entries are written beside their final name and renamed over it,
// so that a menu never reads half an entry.
#include "sys/shortcuts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/desktop_entry.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/folder_for_change.h"
#include "sys/posix/host_path.h"
#include "sys/posix/spawn_attributes.h"
#include "sys/posix/state_folder.h"
#include "sys/posix/unique_fd.h"

extern char** environ;

namespace nox::sys {

const wchar_t kInstalledProgramName[] = L"noxwatch";
const wchar_t kShortcutExtension[] = L".desktop";

namespace {

// A desktop file is run by file managers only when it is executable.
constexpr mode_t kEntryMode = 0755;

std::string DataHome() {
  // Only an absolute XDG_DATA_HOME counts, as XDG says.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  return posix::HomeFolder() + "/.local/share";
}

// The real path of `folder`; false (LastError() set) when it cannot be resolved.
bool RealFolder(const std::string& folder, std::string* real) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(folder.c_str(), nullptr), &free);
  if (!resolved) {
    posix::SetLastErrorFromErrno();
    return false;
  }
  *real = resolved.get();
  return true;
}

Status MadeFolder(const std::string& folder, std::wstring* path) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  mkdir(folder.c_str(), 0700);
  // Resolved once here: the changes made below it refuse every link on the way.
  std::string real;
  if (!RealFolder(folder, &real)) return StatusFromWin32(LastError());
  *path = posix::DrivePathOfHost(real);
  return kOk;
}

// What `xdg-user-dir DESKTOP` prints, without its line end; empty when it cannot run.
std::string AskDesktopFolder() {
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix::UniqueFd read_end(pipe_ends[0]);
  posix::UniqueFd write_end(pipe_ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix::SpawnAttributes setup;
  char program[] = "xdg-user-dir";
  char which[] = "DESKTOP";
  char* argv[] = {program, which, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program, &actions, setup.get(), argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  write_end.Reset();
  if (rc != 0) return {};
  std::string output;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(read_end.get(), buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

Status DesktopFolder(std::wstring* path) {
  const std::string asked = AskDesktopFolder();
  std::string desktop;
  std::string home;
  // xdg-user-dir answers with the home folder when no desktop is configured.
  if (asked.empty() || !RealFolder(asked, &desktop) || (RealFolder(posix::HomeFolder(), &home) && desktop == home)) {
    return posix::FailWith(win32_error::kPathNotFound);
  }
  struct stat status{};
  if (stat(desktop.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return posix::FailWith(win32_error::kPathNotFound);
  *path = posix::DrivePathOfHost(desktop);
  return kOk;
}

std::string ReadWhole(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return text;
    }
  }
}

Status WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return posix::FailFromErrno();
    }
    done += static_cast<std::size_t>(n);
  }
  return kOk;
}

// The link's name without kShortcutExtension, as the entry's visible name.
std::wstring EntryName(const std::wstring& link) {
  std::wstring name(FileNamePart(link));
  const std::wstring_view extension = kShortcutExtension;
  if (name.size() > extension.size() && EqualsNoCase(std::wstring_view(name).substr(name.size() - extension.size()), extension)) {
    name.resize(name.size() - extension.size());
  }
  return name;
}

}  // namespace

Status GetShortcutFolder(ShortcutFolder folder, std::wstring* path) {
  switch (folder) {
    case ShortcutFolder::kPrograms: return MadeFolder(DataHome(), path);
    case ShortcutFolder::kMenu: return MadeFolder(DataHome() + "/applications", path);
    case ShortcutFolder::kDesktop: return DesktopFolder(path);
  }
  return posix::FailWith(win32_error::kInvalidParameter);
}

Status WriteShortcut(const std::wstring& link, const std::wstring& target, const std::vector<std::wstring>& arguments) {
  if (CheckFault(FaultOp::kWriteFile)) return StatusFromWin32(LastError());
  posix::HostPath target_host;
  posix::HostPath link_host;
  if (!posix::ResolveHostPath(target, &target_host) || !posix::ResolveHostPath(link, &link_host)) {
    return StatusFromWin32(LastError());
  }
  posix::FolderForChange entry;
  if (!posix::OpenFolderForChange(link_host, &entry)) return StatusFromWin32(LastError());

  std::string existing;
  if (link_host.exists) {
    const posix::UniqueFd old(posix::OpenEntry(entry, false));
    if (old.valid()) existing = ReadWhole(old.get());
  }
  std::vector<std::string> argv{target_host.path};
  for (const std::wstring& argument : arguments) argv.push_back(posix::HostNameOf(argument));
  const std::string text =
      posix::DesktopEntryText(existing, posix::HostNameOf(EntryName(link)), posix::DesktopExecValue(argv));

  const std::string temporary = "." + entry.name + "." + std::to_string(getpid()) + ".new";
  posix::UniqueFd out(openat(entry.folder.get(), temporary.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kEntryMode));
  if (!out.valid()) return posix::FailFromErrno();
  Status status = fchmod(out.get(), kEntryMode) == 0 ? WriteAll(out.get(), text) : posix::FailFromErrno();
  if (Succeeded(status) && renameat(entry.folder.get(), temporary.c_str(), entry.folder.get(), entry.name.c_str()) != 0) {
    status = posix::FailFromErrno();
  }
  if (Failed(status)) {
    const std::uint32_t error = LastError();
    unlinkat(entry.folder.get(), temporary.c_str(), 0);
    return posix::FailWith(error);
  }
  return kOk;
}

}  // namespace nox::sys
