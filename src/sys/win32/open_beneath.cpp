// The walk beneath a drive's root: the root opened by its verbatim name, then one native open
// per folder, each relative to the folder before and refused when it is a reparse point.
#include "sys/win32/open_beneath.h"

#include <utility>

#include "sys/path_rules.h"

namespace nox::sys::win32 {
namespace {

// A plain path ending in a device name names the device, not an entry of the drive; the
// verbatim form keeps every name as it stands.
bool ParseBeneathPath(const std::wstring& path, DrivePath* out) {
  if (!ParseDrivePath(path, out) || out->components.empty()) return false;
  return path.starts_with(L"\\\\?\\") || !IsReservedDeviceName(out->components.back());
}

Status OpenDriveRoot(wchar_t drive, UniqueHandle* out) {
  const wchar_t root[] = {L'\\', L'\\', L'?', L'\\', drive, L':', L'\\', L'\0'};
  HANDLE handle = ::CreateFileW(root, FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrorStatus();
  *out = UniqueHandle(handle);
  return kOk;
}

Status OpenFolderStep(HANDLE parent, const std::wstring& name, UniqueHandle* out) {
  const Status status = OpenRelative(
      parent, name, {FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT}, out);
  if (Failed(status)) {
    // A missing folder, or a file where a folder should be, as a Win32 open reports them.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY ? FailWith(ERROR_PATH_NOT_FOUND) : status;
  }
  return RefuseReparsePoint(out->get());
}

}  // namespace

Status OpenHoldingFolder(const std::wstring& path, BeneathEntry* out) {
  DrivePath parsed;
  if (!ParseBeneathPath(path, &parsed)) return kFalse;
  UniqueHandle folder;
  Status status = OpenDriveRoot(parsed.drive, &folder);
  for (std::size_t i = 0; Succeeded(status) && i + 1 < parsed.components.size(); ++i) {
    UniqueHandle next;
    status = OpenFolderStep(folder.get(), parsed.components[i], &next);
    folder = std::move(next);
  }
  if (Failed(status)) return status;
  out->folder = std::move(folder);
  out->name = std::move(parsed.components.back());
  return kOk;
}

Status OpenEntryBeneath(const std::wstring& path, const RelativeOpen& how, UniqueHandle* entry) {
  BeneathEntry beneath;
  const Status status = OpenHoldingFolder(path, &beneath);
  if (status != kOk) return status;
  return OpenRelative(beneath.folder.get(), beneath.name, how, entry);
}

Status RefuseReparsePoint(HANDLE entry) {
  FILE_BASIC_INFORMATION info;
  const Status status = QueryBasicInformation(entry, &info);
  if (Failed(status)) return status;
  return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FailWith(ERROR_ACCESS_DENIED) : kOk;
}

}  // namespace nox::sys::win32
