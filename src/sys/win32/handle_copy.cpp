// The copy: the target created relative to its folder opened beneath the root (the plain
// CreateFileW for paths that are not drive paths), positioned reads from the source (of its
// data ranges alone when it has holes), and the time and attributes set last, once the
// content is complete.
#include "sys/win32/handle_copy.h"

#include <winioctl.h>

#include <algorithm>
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

// A run of the source's bytes to copy.
struct Range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// The ranges of `file` (of `size` bytes) that hold data. False when the file system cannot
// say (FAT keeps no holes), or the file has no hole, which the plain copy serves.
bool AllocatedRanges(HANDLE file, std::uint64_t size, std::vector<Range>* ranges) {
  FILE_ALLOCATED_RANGE_BUFFER query;
  query.FileOffset.QuadPart = 0;
  query.Length.QuadPart = static_cast<LONGLONG>(size);
  std::vector<FILE_ALLOCATED_RANGE_BUFFER> reply(64);
  for (;;) {
    DWORD bytes = 0;
    const BOOL ok = ::DeviceIoControl(file, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, reply.data(),
                                      static_cast<DWORD>(reply.size() * sizeof reply[0]), &bytes, nullptr);
    if (!ok && ::GetLastError() != ERROR_MORE_DATA) return false;
    const std::size_t count = bytes / sizeof reply[0];
    if (!ok && count == 0) return false;
    for (std::size_t i = 0; i < count; ++i) {
      ranges->push_back({static_cast<std::uint64_t>(reply[i].FileOffset.QuadPart),
                         static_cast<std::uint64_t>(reply[i].Length.QuadPart)});
    }
    if (ok) break;
    // Asked again from the end of the last range given.
    const std::uint64_t next = ranges->back().offset + ranges->back().length;
    query.FileOffset.QuadPart = static_cast<LONGLONG>(next);
    query.Length.QuadPart = static_cast<LONGLONG>(size - next);
  }
  std::uint64_t allocated = 0;
  for (const Range& range : *ranges) allocated += range.length;
  return allocated < size;
}

// Copies [offset, offset + length) to the same place in `to`, up to the end of the source.
Status CopyRange(HANDLE from, HANDLE to, std::uint64_t offset, std::uint64_t length, std::vector<char>& buffer) {
  for (const std::uint64_t end = offset + length; offset < end;) {
    std::size_t read = 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, buffer.size()));
    const Status status = ReadAt(from, offset, buffer.data(), want, &read);
    if (Failed(status)) return status;
    if (read == 0) return kOk;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!::WriteFile(to, buffer.data(), static_cast<DWORD>(read), &written, &at)) return LastErrorStatus();
    if (written != read) return FailWith(ERROR_DISK_FULL);
    offset += read;
  }
  return kOk;
}

// A sparse source (a program of many gigabytes that holds a few kilobytes) gets a sparse copy
// of its data ranges alone, its length set last; any other is copied whole, up to its end.
Status CopyContent(HANDLE from, HANDLE to) {
  std::vector<char> buffer(kCopyChunk);
  LARGE_INTEGER size;
  std::vector<Range> ranges;
  DWORD unused = 0;
  if (::GetFileSizeEx(from, &size) && AllocatedRanges(from, static_cast<std::uint64_t>(size.QuadPart), &ranges) &&
      ::DeviceIoControl(to, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr)) {
    for (const Range& range : ranges) {
      if (Status status = CopyRange(from, to, range.offset, range.length, buffer); Failed(status)) return status;
    }
    if (!::SetFilePointerEx(to, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(to)) return LastErrorStatus();
    return kOk;
  }
  return CopyRange(from, to, 0, UINT64_MAX, buffer);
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
