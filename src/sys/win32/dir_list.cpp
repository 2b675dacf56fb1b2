// Directory listing with FindFirstFileW/FindNextFileW; the first entry is held back until
// Next asks for it, so that Open alone reports whether the listing could start.
#include "sys/dir_list.h"

#include <windows.h>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

struct DirectoryListing::State {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW pending{};
  bool has_pending = false;

  ~State() {
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
  }
};

namespace {

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

}  // namespace

DirectoryListing::DirectoryListing() = default;
DirectoryListing::~DirectoryListing() = default;
DirectoryListing::DirectoryListing(DirectoryListing&&) noexcept = default;
DirectoryListing& DirectoryListing::operator=(DirectoryListing&&) noexcept = default;

Status DirectoryListing::Open(const std::wstring& pattern) {
  state_.reset();
  if (CheckFault(FaultOp::kListDirectory)) return win32::LastErrorStatus();
  auto state = std::make_unique<State>();
  state->find = ::FindFirstFileW(pattern.c_str(), &state->pending);
  if (state->find == INVALID_HANDLE_VALUE) return win32::LastErrorStatus();
  state->has_pending = true;
  state_ = std::move(state);
  return kOk;
}

bool DirectoryListing::Next(FindData* entry) {
  if (!state_) {
    ::SetLastError(ERROR_NO_MORE_FILES);
    end_ = kOk;
    return false;
  }
  for (;;) {
    if (!state_->has_pending && !::FindNextFileW(state_->find, &state_->pending)) {
      end_ = ::GetLastError() == ERROR_NO_MORE_FILES ? kOk : win32::LastErrorStatus();
      return false;
    }
    state_->has_pending = false;
    const WIN32_FIND_DATAW& found = state_->pending;
    if (IsDotEntry(found.cFileName)) continue;
    entry->name = found.cFileName;
    entry->attributes = found.dwFileAttributes;
    entry->size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    return true;
  }
}

}  // namespace nox::sys
