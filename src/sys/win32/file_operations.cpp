// Changes by path: attributes, deletion, copies, moves, folders made and removed. Each acts
// relative to the folder that holds its entry, opened beneath the drive's root with no reparse
// point at any step, and opens the entry itself without following a link; Windows's own
// refusals (read-only files, non-empty folders, replacing without leave) come from the same
// native calls that kernel32 makes. Paths that are no drive paths keep the plain call.
#include "sys/files.h"

#include <windows.h>

#include "sys/fault.h"
#include "sys/path_rules.h"
#include "sys/win32/file_handles.h"
#include "sys/win32/handle_copy.h"
#include "sys/win32/open_beneath.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

using win32::BeneathEntry;
using win32::kShareAll;
using win32::LastErrorStatus;
using win32::OpenEntryBeneath;
using win32::RelativeOpen;
using win32::UniqueHandle;

Status Result(BOOL ok) { return ok ? kOk : LastErrorStatus(); }

constexpr RelativeOpen kAttributeChange = {FILE_WRITE_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
constexpr RelativeOpen kFileRemoval = {DELETE, kShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT};
constexpr RelativeOpen kFolderRemoval = {DELETE, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT};
constexpr RelativeOpen kFolderCreation = {FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                                          FILE_DIRECTORY_FILE};
constexpr RelativeOpen kRenameSource = {DELETE, kShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
// A move to another drive copies and then deletes, as MoveFileExW with MOVEFILE_COPY_ALLOWED.
constexpr RelativeOpen kCopySource = {FILE_GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_OPEN,
                                      FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT};

// kFalse when either path is no drive path that a change reaches beneath the root.
Status MoveBeneath(const std::wstring& from, const std::wstring& to, bool replace_existing) {
  const bool same_drive = DriveLetterOf(from) == DriveLetterOf(to);
  UniqueHandle source;
  Status status = OpenEntryBeneath(from, same_drive ? kRenameSource : kCopySource, &source);
  if (status != kOk) return status;
  if (!same_drive) {
    status = win32::RefuseReparsePoint(source.get());
    if (Succeeded(status)) status = win32::CopyOpenFile(source.get(), to, replace_existing);
    // As MoveFileExW does, a source that cannot be deleted stays and the move still succeeds.
    if (Succeeded(status)) static_cast<void>(win32::DeleteThrough(source.get()));
    return status;
  }
  BeneathEntry target;
  status = win32::OpenHoldingFolder(to, &target);
  if (status != kOk) return status;
  return win32::RenameThrough(source.get(), target.folder.get(), target.name, replace_existing);
}

}  // namespace

Status SetAttributes(const std::wstring& path, std::uint32_t attributes) {
  if (CheckFault(FaultOp::kSetAttributes)) return LastErrorStatus();
  UniqueHandle entry;
  const Status status = OpenEntryBeneath(path, kAttributeChange, &entry);
  if (status == kFalse) return Result(::SetFileAttributesW(path.c_str(), win32::SettableAttributes(attributes)));
  if (Failed(status)) return status;
  if (win32::HasOtherNames(entry.get())) return win32::FailWith(ERROR_ACCESS_DENIED);
  return win32::SetAttributesOf(entry.get(), attributes);
}

Status RemoveFile(const std::wstring& path) {
  if (CheckFault(FaultOp::kDeleteFile)) return LastErrorStatus();
  UniqueHandle entry;
  const Status status = OpenEntryBeneath(path, kFileRemoval, &entry);
  if (status == kFalse) return Result(::DeleteFileW(path.c_str()));
  if (Failed(status)) return status;
  return win32::DeleteThrough(entry.get());
}

Status CopyFileTo(const std::wstring& from, const std::wstring& to, bool fail_if_exists) {
  if (CheckFault(FaultOp::kCopyFile)) return LastErrorStatus();
  // Reading is no change: the source opens as CopyFileW opens it.
  UniqueHandle source(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (source.get() == INVALID_HANDLE_VALUE) return LastErrorStatus();
  return win32::CopyOpenFile(source.get(), to, !fail_if_exists);
}

Status MoveFileTo(const std::wstring& from, const std::wstring& to, bool replace_existing) {
  if (CheckFault(FaultOp::kMoveFile)) return LastErrorStatus();
  const Status status = MoveBeneath(from, to, replace_existing);
  if (status != kFalse) return status;
  // Copy-and-delete lets a move cross volumes, as MoveFileW would.
  DWORD flags = MOVEFILE_COPY_ALLOWED;
  if (replace_existing) flags |= MOVEFILE_REPLACE_EXISTING;
  return Result(::MoveFileExW(from.c_str(), to.c_str(), flags));
}

Status MakeDirectory(const std::wstring& path) {
  if (CheckFault(FaultOp::kCreateDirectory)) return LastErrorStatus();
  UniqueHandle folder;
  const Status status = OpenEntryBeneath(path, kFolderCreation, &folder);
  if (status == kFalse) return Result(::CreateDirectoryW(path.c_str(), nullptr));
  return status;
}

Status RemoveEmptyDirectory(const std::wstring& path) {
  if (CheckFault(FaultOp::kRemoveDirectory)) return LastErrorStatus();
  UniqueHandle entry;
  const Status status = OpenEntryBeneath(path, kFolderRemoval, &entry);
  if (status == kFalse) return Result(::RemoveDirectoryW(path.c_str()));
  if (Failed(status)) return status;
  return win32::DeleteThrough(entry.get());
}

}  // namespace nox::sys
