// The program's folder in the user's local application data, for backups and the log.
#include <windows.h>
#include <shlobj.h>

#include "sys/system_paths.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status GetLocalDataFolder(std::wstring* path) {
  wchar_t buffer[MAX_PATH] = {};
  const HRESULT result = ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer);
  if (FAILED(result)) return win32::FailWith(ERROR_PATH_NOT_FOUND);
  std::wstring folder = buffer;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += L"noxwatch";
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return win32::LastErrorStatus();
  *path = folder;
  return kOk;
}

}  // namespace nox::sys
