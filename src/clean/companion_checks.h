// The worm companions beside or inside a folder, which the root sweep and the deep walk check
// for every folder. Found by name and form, so they count as heuristic findings, are removed
// also in a read-only scan and end no process (see ThreatRemoval).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "removal/scan_context.h"
#include "sys/status.h"
#include "sys/volumes.h"

namespace nox {

// The folder checks' answer for an item that is absent or must not be touched.
inline constexpr Status kAbsentOrProtected = 3;

// The worm's DLLs that a folder's check removes from inside it before the folder is walked.
inline constexpr std::wstring_view kFolderCompanionDlls[] = {L"usp10.dll", L"ws2help.dll"};
bool IsFolderCompanionDll(std::wstring_view name);

// kAbsentOrProtected when `path` holds a protected fragment (compared as it stands), is a link
// or does not exist; kFail when it is not a PE image; kOk when it was handed to the removal
// (logged as kKindCompanion).
Status RemoveCompanionExecutable(ScanContext& context, const std::wstring& path);
// On fixed drives a hidden `folder` becomes visible (attributes normal) and counts as
// repaired: kFail then, and for every other drive type; kOk when it is not hidden.
Status UnhideAfterCompanion(ScanContext& context, const std::wstring& folder, sys::DriveType drive_type);
// A Desktop.ini of 31 to 1,023 bytes holding "iconfile=recycle.exe" (in any case) is removed:
// kOk. kAbsentOrProtected when it does not exist or is a link; kFail otherwise.
Status CheckDesktopIni(ScanContext& context, const std::wstring& path);

}  // namespace nox
