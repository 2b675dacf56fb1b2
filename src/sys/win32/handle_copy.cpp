// The copy: the target created relative to its folder opened beneath the root (the plain
// CreateFileW for paths that are not drive paths), positioned reads from the source, and the
// time and attributes set last, once the content is complete.
#include "sys/win32/handle_copy.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sys/files.h"
#include "sys/win32/file_handles.h"
#include "sys/win32/open_beneath.h"
#include "sys/win32/win32_status.h"

namespace nox::sys::win32 {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// `attributes` are given at creation, since Windows refuses to overwrite a hidden or system
// file with a create that does not name those bits.
Status CreateTarget(const std::wstring& target, bool replace_existing, ULONG attributes, UniqueHandle* out) {
  const ULONG disposition = replace_existing ? FILE_OVERWRITE_IF : FILE_CREATE;
  const Status status = OpenEntryBeneath(
      target,
      {FILE_GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, disposition,
       FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, attributes},
      out);
  if (status == kFalse) {
    HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0, nullptr,
                                  replace_existing ? CREATE_ALWAYS : CREATE_NEW, attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastErrorStatus();
    *out = UniqueHandle(handle);
    return kOk;
  }
  if (Failed(status)) {
    // The error CopyFileW gives for an existing target.
    return ::GetLastError() == ERROR_ALREADY_EXISTS ? FailWith(ERROR_FILE_EXISTS) : status;
  }
  return RefuseReparsePoint(out->get());
}

Status CopyContent(HANDLE from, HANDLE to) {
  std::vector<char> buffer(kCopyChunk);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t read = 0;
    const Status status = ReadAt(from, offset, buffer.data(), buffer.size(), &read);
    if (Failed(status)) return status;
    if (read == 0) return kOk;
    DWORD written = 0;
    if (!::WriteFile(to, buffer.data(), static_cast<DWORD>(read), &written, nullptr)) return LastErrorStatus();
    if (written != read) return FailWith(ERROR_DISK_FULL);
    offset += read;
  }
}

}  // namespace

Status CopyOpenFile(HANDLE source, const std::wstring& target, bool replace_existing) {
  FILE_BASIC_INFORMATION source_info;
  Status status = QueryBasicInformation(source, &source_info);
  if (Failed(status)) return status;
  UniqueHandle copy;
  status = CreateTarget(target, replace_existing, SettableAttributes(source_info.FileAttributes & ~kAttrReadOnly),
                        &copy);
  if (Failed(status)) return status;
  status = CopyContent(source, copy.get());
  if (Succeeded(status)) {
    // Zero leaves the other times as the creation made them.
    FILE_BASIC_INFORMATION copy_info = {};
    copy_info.LastWriteTime = source_info.LastWriteTime;
    copy_info.FileAttributes = SettableAttributes(source_info.FileAttributes);
    status = SetBasicInformation(copy.get(), copy_info);
  }
  if (Failed(status)) {
    const DWORD error = ::GetLastError();
    static_cast<void>(DeleteThrough(copy.get()));
    return FailWith(error);
  }
  return kOk;
}

}  // namespace nox::sys::win32
