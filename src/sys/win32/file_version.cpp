// File versions through the system's version library.
#include "sys/file_version.h"

#include <windows.h>

#include <vector>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status GetFileVersion(const std::wstring& path, std::uint64_t* version) {
  if (CheckFault(FaultOp::kOpenFile)) return win32::LastErrorStatus();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return win32::LastErrorStatus();
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return win32::LastErrorStatus();
  void* root = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\", &root, &length) || root == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return win32::FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND);
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(root);
  *version = static_cast<std::uint64_t>(info->dwFileVersionMS) << 32 | info->dwFileVersionLS;
  return kOk;
}

}  // namespace nox::sys
