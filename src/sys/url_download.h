// The platform's downloader, which the update falls back on when the program's own client
// fails: URLDownloadToFileW on Windows, libcurl on Linux. It follows redirects and honours
// whatever framing the server uses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox::sys {

// What one download may take, chosen by what it fetches: a server could otherwise fill the
// disk, or hold the download open, for as long as it likes. A download that goes past any of
// them ends at once and deletes what it wrote.
struct DownloadLimits {
  std::uint64_t max_bytes = 0;                   // of the body, as saved
  std::chrono::milliseconds time{0};             // from the start of the call
  const std::atomic<bool>* stop = nullptr;       // when set, becoming true ends the download
};

// Fetches `address` (http or https) into `file`, replacing it, within `limits`. A download
// that fails, also one cut short or ended by its limits, leaves no file behind.
Status DownloadUrlToFile(const std::wstring& address, const std::wstring& file, const DownloadLimits& limits);

}  // namespace nox::sys
