// Open files and reading attributes through kernel32: one call per operation, with the fault
// seam asked first. The changes by path are in file_operations.cpp.
#include "sys/files.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "sys/fault.h"
#include "sys/win32/file_handles.h"
#include "sys/win32/open_beneath.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

using win32::FailWith;
using win32::LastErrorStatus;

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

DWORD DesiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::kRead: return GENERIC_READ;
    case FileAccess::kWrite: return GENERIC_WRITE;
    case FileAccess::kReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

DWORD CreationDisposition(FileDisposition disposition) {
  switch (disposition) {
    case FileDisposition::kOpenExisting: return OPEN_EXISTING;
    case FileDisposition::kCreateAlways: return CREATE_ALWAYS;
    case FileDisposition::kOpenAlways: return OPEN_ALWAYS;
    case FileDisposition::kCreateNew: return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

ACCESS_MASK NativeAccess(FileAccess access) {
  switch (access) {
    case FileAccess::kRead: return FILE_GENERIC_READ;
    case FileAccess::kWrite: return FILE_GENERIC_WRITE;
    case FileAccess::kReadWrite: return FILE_GENERIC_READ | FILE_GENERIC_WRITE;
  }
  return FILE_GENERIC_READ;
}

ULONG NativeDisposition(FileDisposition disposition) {
  switch (disposition) {
    case FileDisposition::kOpenExisting: return FILE_OPEN;
    case FileDisposition::kCreateAlways: return FILE_OVERWRITE_IF;
    case FileDisposition::kOpenAlways: return FILE_OPEN_IF;
    case FileDisposition::kCreateNew: return FILE_CREATE;
  }
  return FILE_OPEN;
}

Status Result(BOOL ok) { return ok ? kOk : LastErrorStatus(); }

// ReadFile and WriteFile take 32-bit sizes.
constexpr std::size_t kMaxChunk = 0x40000000;

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kInvalid);
  }
  return *this;
}

File File::Open(const std::wstring& path, FileAccess access, std::uint32_t share, FileDisposition disposition) {
  File file;
  if (CheckFault(FaultOp::kOpenFile)) return file;
  const DWORD share_mode = share & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (access != FileAccess::kRead || disposition != FileDisposition::kOpenExisting) {
    // Writing or creating is a change: relative to the folder opened beneath the drive's root,
    // and never through a reparse point at the file itself.
    win32::UniqueHandle opened;
    const Status status = win32::OpenEntryBeneath(
        path, {NativeAccess(access), share_mode, NativeDisposition(disposition), FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
        &opened);
    if (status != kFalse) {
      if (Failed(status)) {
        // The error CreateFileW gives for an existing file that must be new.
        if (::GetLastError() == ERROR_ALREADY_EXISTS) ::SetLastError(ERROR_FILE_EXISTS);
        return file;
      }
      if (Succeeded(win32::RefuseReparsePoint(opened.get()))) file.handle_ = reinterpret_cast<std::intptr_t>(opened.release());
      return file;
    }
  }
  // A file opened to be read is read from its start to its end; saying so lets the cache
  // manager read further ahead of each read, as no read hint can be given here (read_hint.h).
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (access == FileAccess::kRead ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
  HANDLE h = ::CreateFileW(path.c_str(), DesiredAccess(access), share_mode, nullptr,
                           CreationDisposition(disposition), flags, nullptr);
  if (h != INVALID_HANDLE_VALUE) file.handle_ = reinterpret_cast<std::intptr_t>(h);
  return file;
}

File File::OpenToRead(const std::wstring& path, std::uint32_t share, std::uint64_t* size) {
  *size = 0;
  File file = Open(path, FileAccess::kRead, share, FileDisposition::kOpenExisting);
  if (file.IsOpen() && Failed(file.Size(size))) file.Close();
  return file;
}

Status File::Read(void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (CheckFault(FaultOp::kReadFile)) return LastErrorStatus();
  DWORD got = 0;
  if (!::ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(std::min(size, kMaxChunk)), &got, nullptr)) {
    return LastErrorStatus();
  }
  *read = got;
  return kOk;
}

Status File::Write(const void* data, std::size_t size) {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  if (CheckFault(FaultOp::kWriteFile)) return LastErrorStatus();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_), bytes, static_cast<DWORD>(std::min(size, kMaxChunk)), &written, nullptr)) {
      return LastErrorStatus();
    }
    if (written == 0) return FailWith(ERROR_DISK_FULL);
    bytes += written;
    size -= written;
  }
  return kOk;
}

Status File::Seek(std::uint64_t offset) {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return Result(::SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN));
}

Status File::SeekToEnd() {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return Result(::SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_END));
}

Status File::Size(std::uint64_t* size) const {
  *size = 0;
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  LARGE_INTEGER got;
  if (!::GetFileSizeEx(AsHandle(handle_), &got)) return LastErrorStatus();
  *size = static_cast<std::uint64_t>(got.QuadPart);
  return kOk;
}

bool File::HasOtherNames() const { return IsOpen() && win32::HasOtherNames(AsHandle(handle_)); }

Status File::Flush() {
  if (!IsOpen()) return FailWith(ERROR_INVALID_HANDLE);
  return Result(::FlushFileBuffers(AsHandle(handle_)));
}

void File::Close() {
  if (IsOpen()) ::CloseHandle(AsHandle(std::exchange(handle_, kInvalid)));
}

std::uint32_t GetAttributes(const std::wstring& path) {
  if (CheckFault(FaultOp::kGetAttributes)) return kInvalidAttributes;
  return ::GetFileAttributesW(path.c_str());
}

bool PathExists(const std::wstring& path) { return GetAttributes(path) != kInvalidAttributes; }

bool IsDirectoryPath(const std::wstring& path) {
  const std::uint32_t attributes = GetAttributes(path);
  return attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0;
}

}  // namespace nox::sys
