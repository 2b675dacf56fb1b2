// The platform's downloader, which the update falls back on when the program's own client
// fails: URLDownloadToFileW on Windows, libcurl on Linux. It follows redirects and honours
// whatever framing the server uses.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// Fetches `address` (http or https) into `file`, replacing it. A download that fails, also
// one cut short, leaves no file behind.
Status DownloadUrlToFile(const std::wstring& address, const std::wstring& file);

}  // namespace nox::sys
