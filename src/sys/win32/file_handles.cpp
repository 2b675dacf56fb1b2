// Native file calls on handles, each turning a failing status into the Win32 error that
// kernel32 would have reported.
#include "sys/win32/file_handles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "sys/files.h"

namespace nox::sys::win32 {
namespace {

// ReadFile takes 32-bit sizes.
constexpr std::size_t kMaxChunk = 0x40000000;
// A UNICODE_STRING counts bytes in 16 bits.
constexpr std::size_t kMaxNameChars = 0x7FFF;
// The deletion that takes flags (FileDispositionInformationEx, Windows 10 1809), which the
// headers declare for no system as old as the one the build targets.
constexpr auto kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
struct DispositionFlags {
  ULONG flags;
};
constexpr ULONG kDispositionDelete = 0x1;
constexpr ULONG kDispositionIgnoreReadOnly = 0x10;
// STATUS_CANNOT_DELETE, a deletion refused for the read-only bit (ntstatus.h clashes with windows.h).
constexpr NTSTATUS kStatusCannotDelete = static_cast<NTSTATUS>(0xC0000121);

Status Result(NTSTATUS status) { return NT_SUCCESS(status) ? kOk : FailWithNtStatus(status); }

}  // namespace

Status FailWithNtStatus(NTSTATUS status) { return FailWith(::RtlNtStatusToDosError(status)); }

Status OpenRelative(HANDLE folder, const std::wstring& name, const RelativeOpen& how, UniqueHandle* out) {
  *out = UniqueHandle();
  if (name.empty()) return FailWith(ERROR_INVALID_NAME);
  if (name.size() > kMaxNameChars) return FailWith(ERROR_FILENAME_EXCED_RANGE);
  UNICODE_STRING object_name;
  object_name.Buffer = const_cast<PWSTR>(name.c_str());
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE handle = nullptr;
  const NTSTATUS status =
      ::NtCreateFile(&handle, how.access | SYNCHRONIZE, &attributes, &io, nullptr, how.attributes, how.share,
                     how.disposition, how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(status)) return FailWithNtStatus(status);
  *out = UniqueHandle(handle);
  return kOk;
}

Status QueryBasicInformation(HANDLE file, FILE_BASIC_INFORMATION* info) {
  IO_STATUS_BLOCK io;
  return Result(::NtQueryInformationFile(file, &io, info, sizeof *info, FileBasicInformation));
}

Status SetBasicInformation(HANDLE file, FILE_BASIC_INFORMATION info) {
  IO_STATUS_BLOCK io;
  return Result(::NtSetInformationFile(file, &io, &info, sizeof info, FileBasicInformation));
}

ULONG SettableAttributes(std::uint32_t attributes) {
  const ULONG settable = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
  return settable == 0 ? FILE_ATTRIBUTE_NORMAL : settable;
}

Status SetAttributesOf(HANDLE file, std::uint32_t attributes) {
  // Zero times leave the times as they are.
  FILE_BASIC_INFORMATION info = {};
  info.FileAttributes = SettableAttributes(attributes);
  return SetBasicInformation(file, info);
}

bool HasOtherNames(HANDLE file) {
  // The standard information asks for no access right, so a handle opened to delete or to
  // write can tell.
  FILE_STANDARD_INFORMATION info;
  IO_STATUS_BLOCK io;
  return NT_SUCCESS(::NtQueryInformationFile(file, &io, &info, sizeof info, FileStandardInformation)) &&
         !info.Directory && info.NumberOfLinks > 1;
}

Status DeleteThrough(HANDLE file) {
  FILE_DISPOSITION_INFORMATION info = {TRUE};
  IO_STATUS_BLOCK io;
  const NTSTATUS status = ::NtSetInformationFile(file, &io, &info, sizeof info, FileDispositionInformation);
  // Clearing the read-only bit first would clear it for every other name of the file too.
  if (status != kStatusCannotDelete || !HasOtherNames(file)) return Result(status);
  DispositionFlags ignoring_read_only = {kDispositionDelete | kDispositionIgnoreReadOnly};
  // A system without that form of the call refuses as before.
  return NT_SUCCESS(::NtSetInformationFile(file, &io, &ignoring_read_only, sizeof ignoring_read_only,
                                           kFileDispositionInformationEx))
             ? kOk
             : FailWithNtStatus(status);
}

bool DeletionPassesReadOnly(HANDLE file) {
  // The flagged form of the call, asked to keep the file: a system without that form refuses
  // it, one with it takes it and nothing changes (the entry was opened, so no deletion was
  // pending on it).
  DispositionFlags keep = {0};
  IO_STATUS_BLOCK io;
  return NT_SUCCESS(::NtSetInformationFile(file, &io, &keep, sizeof keep, kFileDispositionInformationEx));
}

Status RenameThrough(HANDLE file, HANDLE folder, const std::wstring& name, bool replace_existing) {
  if (name.empty()) return FailWith(ERROR_INVALID_NAME);
  if (name.size() > kMaxNameChars) return FailWith(ERROR_FILENAME_EXCED_RANGE);
  const std::size_t name_bytes = name.size() * sizeof(wchar_t);
  // The system takes no less than the whole structure, even for a name shorter than its padding.
  const std::size_t size =
      std::max(offsetof(FILE_RENAME_INFORMATION, FileName) + name_bytes, sizeof(FILE_RENAME_INFORMATION));
  // 64-bit units keep the structure's handle member aligned.
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = replace_existing ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(name_bytes);
  std::memcpy(info->FileName, name.data(), name_bytes);
  IO_STATUS_BLOCK io;
  return Result(::NtSetInformationFile(file, &io, info, static_cast<ULONG>(size), FileRenameInformation));
}

Status ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(size, kMaxChunk)), &got, &at)) {
    // A positioned read past the end fails with this error rather than reading nothing.
    return ::GetLastError() == ERROR_HANDLE_EOF ? kOk : LastErrorStatus();
  }
  *read = got;
  return kOk;
}

}  // namespace nox::sys::win32
