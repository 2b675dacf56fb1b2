// The walk every change on a drive starts with: the folder that holds the entry is opened from
// the drive's root one folder at a time, each relative to the one before, and a link, junction
// or other reparse point at any step is refused. A change then acts relative to that folder on
// the entry's own name, so a folder swapped for a link between a check and the change cannot
// carry the change outside the drive.
#pragma once

#include <windows.h>

#include <string>

#include "sys/status.h"
#include "sys/win32/file_handles.h"
#include "sys/win32/win32_status.h"

namespace nox::sys::win32 {

struct BeneathEntry {
  UniqueHandle folder;  // the folder that holds the entry
  std::wstring name;    // the entry's name in it, as the path spells it
};

// Opens the folder holding the entry that `path` names. Fails with ERROR_ACCESS_DENIED when a
// step is a reparse point, ERROR_PATH_NOT_FOUND when a step is missing or no folder. kFalse,
// with nothing opened, when `path` names nothing below a drive's root as Windows reads it (a
// UNC or device path, a drive's root, a plain path ending in a device name such as
// "E:\x\con"): the caller then makes the plain call, which acts as Windows would.
Status OpenHoldingFolder(const std::wstring& path, BeneathEntry* out);

// The entry itself, opened relative to its holding folder as `how` says; add
// FILE_OPEN_REPARSE_POINT so that a link at the entry is not followed. kFalse as above.
Status OpenEntryBeneath(const std::wstring& path, const RelativeOpen& how, UniqueHandle* entry);

// Fails with ERROR_ACCESS_DENIED when the open entry is a reparse point (opened with
// FILE_OPEN_REPARSE_POINT, a link is itself the entry), or when its attributes cannot be read.
Status RefuseReparsePoint(HANDLE entry);

}  // namespace nox::sys::win32
