// The shell's special folders and the logon name, with calls that Windows XP already has.
#include "sys/special_folders.h"

#include <windows.h>
#include <lmcons.h>
#include <shlobj.h>

#include "sys/win32/win32_status.h"

namespace nox::sys {

Status GetSpecialFolder(SpecialFolder folder, std::wstring* path) {
  wchar_t buffer[MAX_PATH] = {};
  // Without CSIDL_FLAG_CREATE the shell reports a folder that does not exist as a failure.
  const HRESULT result =
      ::SHGetFolderPathW(nullptr, static_cast<int>(folder), nullptr, SHGFP_TYPE_CURRENT, buffer);
  if (result != S_OK) return Failed(result) ? Status(result) : win32::FailWith(ERROR_PATH_NOT_FOUND);
  *path = buffer;
  return kOk;
}

Status GetLogonName(std::wstring* name) {
  wchar_t buffer[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (!::GetUserNameW(buffer, &size)) return win32::LastErrorStatus();
  *name = buffer;
  return kOk;
}

}  // namespace nox::sys
