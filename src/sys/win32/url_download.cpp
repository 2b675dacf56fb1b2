// The system's URL-moniker downloader.
#include "sys/url_download.h"

#include <windows.h>
#include <urlmon.h>

#include "sys/fault.h"
#include "sys/win32/win32_status.h"

namespace nox::sys {

Status DownloadUrlToFile(const std::wstring& address, const std::wstring& file) {
  if (CheckFault(FaultOp::kUrlDownload)) return win32::LastErrorStatus();
  const HRESULT result = ::URLDownloadToFileW(nullptr, address.c_str(), file.c_str(), 0, nullptr);
  if (FAILED(result)) {
    ::DeleteFileW(file.c_str());
    return static_cast<Status>(result);
  }
  return kOk;
}

}  // namespace nox::sys
