// HeldFolder on Windows: the system finds a name without regard to case by itself, so entries
// are reached by their paths, each made, renamed and removed beneath its drive's root as every
// change is (files.h).
#include "sys/held_folder.h"

#include <windows.h>

#include <utility>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

using win32::FailWith;
using win32::LastErrorStatus;

HeldFolder::~HeldFolder() = default;

HeldFolder::HeldFolder(HeldFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) path_ = std::exchange(other.path_, {});
  return *this;
}

Status HeldFolder::Open(const std::wstring& path, HeldFolder* out) {
  *out = HeldFolder();
  if (CheckFault(FaultOp::kOpenFile)) return LastErrorStatus();
  const std::uint32_t attributes = GetAttributes(path);
  if (attributes == kInvalidAttributes) return LastErrorStatus();
  if ((attributes & kAttrDirectory) == 0 || (attributes & kAttrReparsePoint) != 0) return FailWith(ERROR_ACCESS_DENIED);
  out->path_ = path;
  return kOk;
}

Status HeldFolder::CreateNew(const std::wstring& name, File* file) const {
  file->Close();
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (!IsEntryName(name)) return FailWith(ERROR_INVALID_NAME);
  *file = File::Open(PathOf(name), FileAccess::kWrite, kShareNone, FileDisposition::kCreateNew);
  return file->IsOpen() ? kOk : LastErrorStatus();
}

Status HeldFolder::Rename(const std::wstring& from, const std::wstring& to) const {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (!IsEntryName(from) || !IsEntryName(to)) return FailWith(ERROR_INVALID_NAME);
  return MoveFileTo(PathOf(from), PathOf(to), true);
}

Status HeldFolder::Remove(const std::wstring& name) const {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (!IsEntryName(name)) return FailWith(ERROR_INVALID_NAME);
  return RemoveFile(PathOf(name));
}

Status HeldFolder::ModifiedTime(const std::wstring& name, std::uint64_t* filetime) const {
  if (CheckFault(FaultOp::kGetAttributes)) return LastErrorStatus();
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (!IsEntryName(name)) return FailWith(ERROR_INVALID_NAME);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(PathOf(name).c_str(), GetFileExInfoStandard, &data)) return LastErrorStatus();
  *filetime = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  return kOk;
}

Status HeldFolder::FreeSpace(std::uint64_t* free_bytes, std::uint64_t* total_bytes) const {
  if (CheckFault(FaultOp::kGetAttributes)) return LastErrorStatus();
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  // The folder's own path: a volume mounted in a folder counts, not the drive's root.
  std::wstring folder = ExactVerbatimPath(path_);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  ULARGE_INTEGER available, total;
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, &total, nullptr)) return LastErrorStatus();
  *free_bytes = available.QuadPart;
  *total_bytes = total.QuadPart;
  return kOk;
}

}  // namespace nox::sys
