// Downloads through libcurl, written through the platform layer's files so that the target is
// a drive path like any other.
#include "sys/url_download.h"

#include <curl/curl.h>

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

size_t WriteToFile(char* data, size_t size, size_t count, void* context) {
  File* file = static_cast<File*>(context);
  return Succeeded(file->Write(data, size * count)) ? size * count : 0;
}

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Status DownloadUrlToFile(const std::wstring& address, const std::wstring& file) {
  if (CheckFault(FaultOp::kUrlDownload)) return StatusFromWin32(LastError());
  InitialiseCurlOnce();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return kOutOfMemory;
  File output = File::Open(file, FileAccess::kWrite, kShareRead | kShareWrite, FileDisposition::kCreateAlways);
  if (!output.IsOpen()) {
    curl_easy_cleanup(curl);
    return StatusFromWin32(LastError());
  }
  const std::string url = WideToUtf8(address);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &output);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  const bool written = result == CURLE_OK && Succeeded(output.Flush());
  output.Close();
  if (!written) {
    static_cast<void>(RemoveFile(file));
    return kFail;
  }
  return kOk;
}

}  // namespace nox::sys
