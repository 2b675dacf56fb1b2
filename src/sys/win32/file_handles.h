// Calls on open file handles shared by the win32 file layer: opening a name relative to an open
// folder, a handle's basic information, deleting and renaming through a handle, and reads at an
// offset. Windows XP's kernel32 has no handle-relative forms of these, so they go to ntdll.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/status.h"
#include "sys/win32/win32_status.h"

namespace nox::sys::win32 {

inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct RelativeOpen {
  ACCESS_MASK access;
  ULONG share;
  ULONG disposition;  // FILE_OPEN, FILE_CREATE, FILE_OVERWRITE_IF
  ULONG options;      // FILE_SYNCHRONOUS_IO_NONALERT is always added
  ULONG attributes = FILE_ATTRIBUTE_NORMAL;  // of a file or folder created
};

// Fails with the Win32 error that matches a native status, left as the last error too.
Status FailWithNtStatus(NTSTATUS status);

// Opens or creates `name` in the open folder `folder`, without regard to case as Win32 names
// are. The name is taken as it stands: no device names, trailing dots and spaces kept.
Status OpenRelative(HANDLE folder, const std::wstring& name, const RelativeOpen& how, UniqueHandle* out);

Status QueryBasicInformation(HANDLE file, FILE_BASIC_INFORMATION* info);
Status SetBasicInformation(HANDLE file, FILE_BASIC_INFORMATION info);
// The read-only, hidden, system and archive bits of `attributes` as the file system takes
// them: FILE_ATTRIBUTE_NORMAL when none is set, since zero means "leave as they are".
ULONG SettableAttributes(std::uint32_t attributes);
// Sets those bits on the open entry and leaves its times alone.
Status SetAttributesOf(HANDLE file, std::uint32_t attributes);

// True when the open entry is a file with names besides this one (hard links); false for a
// folder, and when it cannot be told.
bool HasOtherNames(HANDLE file);
// Marks the open entry for deletion; Windows removes its name when the last handle closes. A
// read-only file with other names loses this name with its bit left as it is, where the
// system can pass over the bit (Windows 10 1809 and later); earlier systems refuse it.
Status DeleteThrough(HANDLE file);
// Whether this system's deletion can pass over the read-only bit of the open entry, asked
// without deleting it (the entry opened for deletion).
bool DeletionPassesReadOnly(HANDLE file);
// Gives the open entry the name `name` in the open folder `folder`.
Status RenameThrough(HANDLE file, HANDLE folder, const std::wstring& name, bool replace_existing);

// Reads up to `size` bytes at `offset` of a synchronous handle, whatever its file pointer;
// *read is 0 at the end of the file.
Status ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t size, std::size_t* read);

}  // namespace nox::sys::win32
