// Downloads through libcurl, written through the platform layer's files so that the target is
// a drive path like any other.
#include "sys/url_download.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "sys/codepage.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/last_error.h"

namespace nox::sys {
namespace {

constexpr long kConnectTimeoutSeconds = 50;
constexpr long kMaxRedirects = 5;
// A transfer slower than a byte a second for this long is given up.
constexpr long kStallSeconds = 50;

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

struct Transfer {
  File* file = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t written = 0;
  std::chrono::steady_clock::time_point deadline;
  const std::atomic<bool>* stop = nullptr;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* context) {
  Transfer* transfer = static_cast<Transfer*>(context);
  const std::uint64_t bytes = static_cast<std::uint64_t>(size) * count;
  // Refused before it is written, so that the file never holds more than the limit; a short
  // count ends the transfer.
  if (bytes > transfer->max_bytes - transfer->written) return 0;
  if (Failed(transfer->file->Write(data, bytes))) return 0;
  transfer->written += bytes;
  return bytes;
}

// Called on every piece received and about once a second while the server is silent, so that
// the deadline and a stop request end the transfer either way.
int EndPastDeadlineOrStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const Transfer* transfer = static_cast<const Transfer*>(context);
  const bool stopped = transfer->stop != nullptr && transfer->stop->load();
  return stopped || std::chrono::steady_clock::now() >= transfer->deadline ? 1 : 0;
}

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Status DownloadUrlToFile(const std::wstring& address, const std::wstring& file, const DownloadLimits& limits) {
  if (CheckFault(FaultOp::kUrlDownload)) return StatusFromWin32(LastError());
  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  InitialiseCurlOnce();
  const CurlHandle curl(curl_easy_init());
  if (curl == nullptr) return kOutOfMemory;
  File output = File::Open(file, FileAccess::kWrite, kShareRead | kShareWrite, FileDisposition::kCreateAlways);
  if (!output.IsOpen()) return StatusFromWin32(LastError());
  Transfer transfer{&output, limits.max_bytes, 0, deadline, limits.stop};
  const std::string url = WideToUtf8(address);
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // A length announced beyond the limit is refused before a byte of the body is taken.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, EndPastDeadlineOrStop);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  const CURLcode result = curl_easy_perform(handle);
  const bool written = result == CURLE_OK && Succeeded(output.Flush());
  output.Close();
  if (!written) {
    static_cast<void>(RemoveFile(file));
    return kFail;
  }
  return kOk;
}

}  // namespace nox::sys
