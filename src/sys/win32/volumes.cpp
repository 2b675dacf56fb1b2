// Drive letters, drive types and volume facts from kernel32. The calls want a root with
// its backslash, so "E:" is completed to "E:\".
#include "sys/volumes.h"

#include <cwchar>
#include <iterator>

#include <windows.h>

#include "sys/win32/win32_status.h"

namespace nox::sys {
namespace {

std::wstring WithBackslash(const std::wstring& root) {
  if (root.empty() || root.back() == L'\\' || root.back() == L'/') return root;
  return root + L'\\';
}

}  // namespace

std::vector<std::wstring> LogicalDriveRoots() {
  std::vector<std::wstring> roots;
  std::wstring buffer(128, L'\0');
  for (;;) {
    const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return roots;
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.assign(length + 1, L'\0');
  }
  // A run of "C:\<NUL>" strings.
  std::size_t start = 0;
  while (start < buffer.size()) {
    const std::size_t end = buffer.find(L'\0', start);
    const std::size_t stop = end == std::wstring::npos ? buffer.size() : end;
    if (stop > start) roots.push_back(buffer.substr(start, stop - start));
    start = stop + 1;
  }
  return roots;
}

DriveType DriveTypeOf(const std::wstring& root) {
  return static_cast<DriveType>(::GetDriveTypeW(WithBackslash(root).c_str()));
}

Status GetVolumeFileSystem(const std::wstring& root, std::wstring* name) {
  wchar_t file_system[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationW(WithBackslash(root).c_str(), nullptr, 0, nullptr, nullptr, nullptr, file_system,
                               MAX_PATH + 1)) {
    return win32::LastErrorStatus();
  }
  *name = file_system;
  return kOk;
}

Status GetVolumeName(const std::wstring& root, VolumeName* name) {
  wchar_t label[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (!::GetVolumeInformationW(WithBackslash(root).c_str(), label, MAX_PATH + 1, &serial, nullptr, nullptr, nullptr, 0)) {
    return win32::LastErrorStatus();
  }
  wchar_t text[16];
  std::swprintf(text, std::size(text), L"%04X-%04X", static_cast<unsigned>(serial >> 16), static_cast<unsigned>(serial & 0xFFFF));
  name->label = label;
  name->serial = text;
  return kOk;
}

Status GetDiskGeometry(const std::wstring& root, std::uint32_t* sectors_per_cluster, std::uint32_t* bytes_per_sector) {
  DWORD sectors = 0;
  DWORD bytes = 0;
  DWORD free_clusters = 0;
  DWORD total_clusters = 0;
  if (!::GetDiskFreeSpaceW(WithBackslash(root).c_str(), &sectors, &bytes, &free_clusters, &total_clusters)) {
    return win32::LastErrorStatus();
  }
  *sectors_per_cluster = sectors;
  *bytes_per_sector = bytes;
  return kOk;
}

Status GetVolumeIdentity(const std::wstring& root, VolumeIdentity* identity) {
  wchar_t label[MAX_PATH + 1] = {};
  DWORD serial = 0;
  if (!::GetVolumeInformationW(WithBackslash(root).c_str(), label, MAX_PATH + 1, &serial, nullptr, nullptr, nullptr, 0)) {
    return win32::LastErrorStatus();
  }
  identity->serial = serial;
  identity->label = label;
  return kOk;
}

// Every file a Windows program can reach by a drive path is on a drive of the system's.
bool IsOnListedDrive(const std::wstring&) { return true; }

std::string DriveConfigurationError() { return {}; }

}  // namespace nox::sys
