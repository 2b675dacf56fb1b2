#include "update/http_download.h"

#include <chrono>

#include "sys/codepage.h"
#include "sys/files.h"
#include "update/address_parts.h"
#include "update/chunked_body.h"
#include "update/http_socket.h"
#include "update/response_head.h"

namespace nox::update {
namespace {

constexpr std::size_t kBodyBlock = 1024;
constexpr std::size_t kMaxJobPart = 259;
constexpr std::string_view kJobSeparator = ",,,";

enum class BodyEnd { kComplete, kCutShort, kTooLarge, kWriteFailed };

BodyEnd ReceiveBody(CHTTPSocket& client, const ResponseHead& head, std::uint64_t max_bytes, sys::File& file) {
  char block[kBodyBlock];
  std::uint64_t remaining = head.content_length;
  std::uint64_t written = 0;
  ChunkedBody chunks;
  std::string decoded;
  while (head.framing != BodyFraming::kLength || remaining > 0) {
    const std::size_t want = head.framing == BodyFraming::kLength && remaining < kBodyBlock ? static_cast<std::size_t>(remaining) : kBodyBlock;
    std::size_t received = 0;
    if (!client.ReceiveBody(block, want, &received)) return BodyEnd::kCutShort;
    if (received == 0) return head.framing == BodyFraming::kUntilClose ? BodyEnd::kComplete : BodyEnd::kCutShort;
    std::string_view piece(block, received);
    ChunkedBody::Result chunk_result = ChunkedBody::Result::kMore;
    if (head.framing == BodyFraming::kChunked) {
      decoded.clear();
      chunk_result = chunks.Feed(piece, &decoded);
      if (chunk_result == ChunkedBody::Result::kBroken) return BodyEnd::kCutShort;
      piece = decoded;
    }
    // Refused before it is written, so that the file never holds more than the limit.
    if (piece.size() > max_bytes - written) return BodyEnd::kTooLarge;
    if (!piece.empty() && Failed(file.Write(piece.data(), piece.size()))) return BodyEnd::kWriteFailed;
    written += piece.size();
    remaining -= head.framing == BodyFraming::kLength ? received : 0;
    if (chunk_result == ChunkedBody::Result::kDone) break;
  }
  return BodyEnd::kComplete;
}

}  // namespace

Status HttpDownload(std::string_view address, std::string_view file, const sys::DownloadLimits& limits,
                    std::uint16_t port) {
  if (address.empty() || file.empty()) return kInvalidArg;
  const auto deadline = std::chrono::steady_clock::now() + limits.time;
  const AddressParts parts = SplitAddress(address);
  CHTTPSocket client;
  if (!client.Create()) return kFail;
  client.LimitWaits(deadline, limits.stop);
  if (!client.Connect(parts.host, port)) {
    client.Close();
    return kFail;
  }
  int code = 0;
  if (!client.Request(parts.path, "GET", "HTTP/1.1") || !client.StatusCode(&code) || (code != 200 && code != 206)) {
    client.Close();
    return kFail;
  }
  const ResponseHead head = ParseResponseHead(client.response_head());
  if (head.framing == BodyFraming::kInvalid ||
      (head.framing == BodyFraming::kLength && head.content_length > limits.max_bytes)) {
    client.Close();
    return kFail;
  }
  const std::wstring path = sys::AnsiToWide(file);
  sys::File output = sys::File::Open(path, sys::FileAccess::kWrite, sys::kShareRead | sys::kShareWrite,
                                     sys::FileDisposition::kCreateAlways);
  if (!output.IsOpen()) {
    client.Close();
    return kFail;
  }
  const BodyEnd end = ReceiveBody(client, head, limits.max_bytes, output);
  const bool flushed = end == BodyEnd::kComplete && Succeeded(output.Flush());
  output.Close();
  client.Close();
  if (!flushed) {
    static_cast<void>(sys::RemoveFile(path));
    return kFail;
  }
  return kOk;
}

std::string MakeDownloadJob(std::string_view address, std::string_view file) {
  std::string job(address);
  job += kJobSeparator;
  job += file;
  return job;
}

bool SplitDownloadJob(std::string_view job, std::string* address, std::string* file) {
  const std::size_t separator = job.find(kJobSeparator);
  if (separator == std::string_view::npos) return false;
  const std::string_view address_part = job.substr(0, separator);
  const std::string_view file_part = job.substr(separator + kJobSeparator.size());
  // Cutting either to fit would fetch another address, or write another file.
  if (address_part.size() > kMaxJobPart || file_part.size() > kMaxJobPart) return false;
  *address = address_part;
  *file = file_part;
  return true;
}

Status RunDownloadJob(std::string job, const sys::DownloadLimits& limits, std::uint16_t port) {
  std::string address;
  std::string file;
  return SplitDownloadJob(job, &address, &file) ? HttpDownload(address, file, limits, port) : kInvalidArg;
}

}  // namespace nox::update
