// File versions through the system's version library.
#include "sys/file_version.h"

#include <windows.h>

#include <vector>

#include "sys/win32/version_block.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status GetFileVersion(const std::wstring& path, std::uint64_t* version) {
  std::vector<BYTE> block;
  if (const Status status = win32::ReadVersionBlock(path, &block); Failed(status)) return status;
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
