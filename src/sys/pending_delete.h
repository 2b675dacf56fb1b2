// Deleting a file at the next start of the system, through the list the system keeps for it:
// "PendingFileRenameOperations" under the session manager's key (REG_MULTI_SZ), pairs of an
// object-manager path ("\??\C:\dir\file") and an empty target. Windows fills it through
// MoveFileExW; the Linux layer appends the same pairs in the registry store, where the boot-time
// cleaner reads them.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

inline constexpr wchar_t kSessionManagerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr wchar_t kPendingRenameValue[] = L"PendingFileRenameOperations";
inline constexpr wchar_t kObjectPathPrefix[] = L"\\??\\";

// Schedules `path` (a full drive path) for deletion at the next start
// (MoveFileExW with no new name and MOVEFILE_DELAY_UNTIL_REBOOT).
Status ScheduleDeleteAtRestart(const std::wstring& path);

}  // namespace nox::sys
