// DirectoryListing over getdents64: one folder of one volume, filtered by a FindFirstFile pattern.
#include "sys/dir_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/directory_reader.h"
#include "sys/posix/dos_attributes.h"
#include "sys/posix/errno_map.h"
#include "sys/posix/host_path.h"
#include "sys/posix/listed_folders.h"

namespace nox::sys {

struct DirectoryListing::State {
  std::optional<posix::DirectoryReader> dir;
  std::optional<posix::ListedFolder> listed;  // declared after `dir`, so it ends before `dir` closes
  std::string folder;  // host path
  dev_t device = 0;    // entries on another volume are mount points and left out
  posix::AttributeStore store = posix::AttributeStore::kDosAttrib;  // of the folder's volume
  std::wstring pattern;
  bool has_pending = false;
  FindData pending;  // the first match, read ahead by Open

  // The next entry that matches, with its facts; false at the end of the folder.
  bool ReadMatching(FindData* entry);
};

DirectoryListing::DirectoryListing() = default;
DirectoryListing::~DirectoryListing() = default;
DirectoryListing::DirectoryListing(DirectoryListing&&) noexcept = default;
DirectoryListing& DirectoryListing::operator=(DirectoryListing&&) noexcept = default;

Status DirectoryListing::Open(const std::wstring& pattern) {
  state_.reset();
  if (CheckFault(FaultOp::kListDirectory)) return StatusFromWin32(LastError());
  const std::wstring_view name = FileNamePart(pattern);
  if (name.empty()) return posix::FailWith(win32_error::kFileNotFound);
  // The folder keeps its separator so that "E:\*" lists the root.
  const std::wstring folder(pattern.substr(0, pattern.size() - name.size()));
  posix::HostPath host;
  if (!posix::ResolveHostPath(folder, &host)) return StatusFromWin32(LastError());
  if (!host.exists) return posix::FailWith(win32_error::kPathNotFound);

  auto state = std::make_unique<State>();
  const int fd = posix::OpenHostFile(host, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return StatusFromWin32(LastError());
  state->dir.emplace(fd);
  struct stat st{};
  fstat(fd, &st);
  state->folder = host.path;
  state->device = st.st_dev;
  state->store = posix::StoreOfHost(host.path, st);
  state->pattern = name;
  state->listed.emplace(host.path, fd);
  state->has_pending = state->ReadMatching(&state->pending);
  // Windows lists "." and ".." in every folder but a root, so a pattern they match never
  // finds nothing there; elsewhere an empty result is "file not found".
  if (!state->has_pending && !(host.path != host.drive.root && MatchesWildcard(L".", state->pattern))) {
    return posix::FailWith(win32_error::kFileNotFound);
  }
  state_ = std::move(state);
  return kOk;
}

bool DirectoryListing::Next(FindData* entry) {
  if (state_ == nullptr) {
    SetLastError(win32_error::kInvalidHandle);
    end_ = StatusFromWin32(win32_error::kInvalidHandle);
    return false;
  }
  if (state_->has_pending) {
    state_->has_pending = false;
    *entry = std::move(state_->pending);
    return true;
  }
  if (state_->ReadMatching(entry)) return true;
  SetLastError(win32_error::kNoMoreFiles);
  end_ = kOk;
  return false;
}

bool DirectoryListing::State::ReadMatching(FindData* entry) {
  while (const char* d_name = dir->Next()) {
    const std::string_view host_name = d_name;
    if (host_name == "." || host_name == "..") continue;
    std::wstring name = posix::WideNameOf(host_name);
    if (!MatchesWildcard(name, pattern)) continue;
    struct stat st{};
    // An entry that vanished since readdir is simply not there any more.
    if (fstatat(dir->fd(), d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (st.st_dev != device) continue;
    std::string path = folder;
    if (path != "/") path += '/';
    path += host_name;
    entry->name = std::move(name);
    entry->attributes = posix::AttributesOfEntry(dir->fd(), d_name, path, st, store);
    entry->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
  }
  return false;
}

}  // namespace nox::sys
