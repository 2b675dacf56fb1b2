// The program's folder in the user's local application data, for backups and the log.
#include <windows.h>
#include <shlobj.h>

#include "sys/system_paths.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

namespace {

Status FolderIn(int csidl, std::wstring* folder) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return win32::FailWith(ERROR_PATH_NOT_FOUND);
  }
  *folder = buffer;
  if (!folder->empty() && folder->back() != L'\\') *folder += L'\\';
  *folder += L"noxwatch";
  return kOk;
}

}  // namespace

Status GetLocalDataFolder(std::wstring* path) {
  std::wstring folder;
  if (const Status named = FolderIn(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, &folder); Failed(named)) return named;
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return win32::LastErrorStatus();
  *path = folder;
  return kOk;
}

Status NameLocalDataFolder(std::wstring* path) { return FolderIn(CSIDL_LOCAL_APPDATA, path); }

}  // namespace nox::sys
