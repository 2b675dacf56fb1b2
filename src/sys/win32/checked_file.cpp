// CheckedFile on Windows: the file opened relative to its folder, itself opened beneath the
// drive's root with no reparse point at any step; the backup reads, the attribute change and
// the deletion then all go through the file's own handle. Deleting through the handle removes
// this very file, wherever another process may have moved it meanwhile, so the holding folder
// and the name are not kept.
#include "sys/checked_file.h"

#include <windows.h>

#include <utility>

#include "sys/fault.h"
#include "sys/files.h"
#include "sys/held_folder.h"
#include "sys/path_rules.h"
#include "sys/win32/file_handles.h"
#include "sys/win32/handle_copy.h"
#include "sys/win32/open_beneath.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

using win32::FailWith;
using win32::LastErrorStatus;

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Read for the backup, attributes for the change, DELETE for the removal; every sharing mode
// granted, so holding the file hinders no one else.
constexpr win32::RelativeOpen kCheckedOpen = {
    FILE_GENERIC_READ | FILE_WRITE_ATTRIBUTES | DELETE, win32::kShareAll, FILE_OPEN,
    FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT};

// A plain file, not a reparse point, and on a disk rather than a device or pipe.
Status RefuseAllButPlainFiles(HANDLE file) {
  const Status status = win32::RefuseReparsePoint(file);
  if (Failed(status)) return status;
  return ::GetFileType(file) == FILE_TYPE_DISK ? kOk : FailWith(ERROR_ACCESS_DENIED);
}

// Whether the entry that refused its open is a plain file: opened for its attributes alone,
// which the folder's listing right grants even where the file's ACL keeps everything else.
bool IsPlainFileEntry(const win32::BeneathEntry& entry) {
  win32::UniqueHandle probe;
  return Succeeded(win32::OpenRelative(entry.folder.get(), entry.name,
                                       {FILE_READ_ATTRIBUTES, win32::kShareAll, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
                                       &probe)) &&
         Succeeded(RefuseAllButPlainFiles(probe.get()));
}

}  // namespace

Status CheckedFile::Open(const std::wstring& path, CheckedFile* out, bool* denied_itself) {
  out->Close();
  if (denied_itself) *denied_itself = false;
  win32::BeneathEntry entry;
  Status status = win32::OpenHoldingFolder(path, &entry);
  if (status == kFalse) {
    // A drive's root or a device name is no file; anything else is no drive path.
    DrivePath parsed;
    return FailWith(ParseDrivePath(path, &parsed) ? ERROR_ACCESS_DENIED : ERROR_BAD_PATHNAME);
  }
  if (Failed(status)) return status;
  win32::UniqueHandle file;
  status = CheckFault(FaultOp::kOpenFile) ? LastErrorStatus()
                                          : win32::OpenRelative(entry.folder.get(), entry.name, kCheckedOpen, &file);
  if (Failed(status)) {
    // A folder at the entry fails the open with ERROR_ACCESS_DENIED too, as a link would.
    const DWORD error = ::GetLastError();
    if (denied_itself && error == ERROR_ACCESS_DENIED) *denied_itself = IsPlainFileEntry(entry);
    return FailWith(error);
  }
  status = RefuseAllButPlainFiles(file.get());
  if (Failed(status)) return status;
  out->file_ = reinterpret_cast<std::intptr_t>(file.release());
  return kOk;
}

std::uint32_t CheckedFile::Attributes() const {
  FILE_BASIC_INFORMATION info;
  if (!IsOpen() || Failed(win32::QueryBasicInformation(AsHandle(file_), &info))) return kInvalidAttributes;
  return info.FileAttributes;
}

Status CheckedFile::SetAttributes(std::uint32_t attributes) {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (CheckFault(FaultOp::kSetAttributes)) return LastErrorStatus();
  if (win32::HasOtherNames(AsHandle(file_))) return FailWith(ERROR_ACCESS_DENIED);
  return win32::SetAttributesOf(AsHandle(file_), attributes);
}

Status CheckedFile::Size(std::uint64_t* size) const {
  *size = 0;
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  LARGE_INTEGER got;
  if (!::GetFileSizeEx(AsHandle(file_), &got)) return LastErrorStatus();
  *size = static_cast<std::uint64_t>(got.QuadPart);
  return kOk;
}

Status CheckedFile::ModifiedTime(std::uint64_t* filetime) const {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  FILETIME written;
  if (!::GetFileTime(AsHandle(file_), nullptr, nullptr, &written)) return LastErrorStatus();
  *filetime = (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
  return kOk;
}

Status CheckedFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (CheckFault(FaultOp::kReadFile)) return LastErrorStatus();
  return win32::ReadAt(AsHandle(file_), offset, buffer, size, read);
}

Status CheckedFile::CopyTo(const HeldFolder& folder, const std::wstring& name) {
  if (!IsOpen() || !folder.IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (CheckFault(FaultOp::kCopyFile)) return LastErrorStatus();
  if (!HeldFolder::IsEntryName(name)) return FailWith(ERROR_INVALID_NAME);
  return win32::CopyOpenFile(AsHandle(file_), folder.PathOf(name), false);
}

Status CheckedFile::Delete() {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (CheckFault(FaultOp::kDeleteFile)) return LastErrorStatus();
  return win32::DeleteThrough(AsHandle(file_));
}

bool CheckedFile::DeletionKeptByReadOnly() const {
  return IsOpen() && (Attributes() & kAttrReadOnly) != 0 && win32::HasOtherNames(AsHandle(file_)) &&
         !win32::DeletionPassesReadOnly(AsHandle(file_));
}

void CheckedFile::Close() {
  if (IsOpen()) ::CloseHandle(AsHandle(std::exchange(file_, kInvalid)));
}

}  // namespace nox::sys
