#include "update/http_socket.h"

#include <algorithm>
#include <mutex>

#include "update/response_head.h"

namespace nox::update {
namespace {

std::mutex g_library_mutex;
int g_live_clients = 0;
bool g_library_started = false;

constexpr std::uint16_t kDefaultHttpPort = 80;

}  // namespace

CHTTPSocket::CHTTPSocket() {
  std::lock_guard lock(g_library_mutex);
  if (g_live_clients++ == 0) g_library_started = Succeeded(sys::StartSocketLibrary());
}

CHTTPSocket::~CHTTPSocket() {
  static_cast<void>(socket_.Close());
  std::lock_guard lock(g_library_mutex);
  if (--g_live_clients == 0 && g_library_started) {
    sys::StopSocketLibrary();
    g_library_started = false;
  }
}

bool CHTTPSocket::Fail(std::uint32_t error) {
  last_error_ = error;
  return false;
}

bool CHTTPSocket::Create() {
  if (Failed(socket_.Create(kSocketTimeoutMs))) {
    return Fail(socket_.last_error() != 0 ? socket_.last_error() : kErrorNoSocket);
  }
  return true;
}

void CHTTPSocket::LimitWaits(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop) {
  deadline_ = deadline;
  stop_ = stop;
}

bool CHTTPSocket::Connect(const std::string& host, std::uint16_t port) {
  if (host.empty()) return Fail(kErrorConnectNoHost);
  host_ = host;
  port_ = port;
  // A name of one label is looked up through the resolver's search domains and could reach a
  // machine nobody named: the built-in address, split as this client splits it, names "usb".
  if (host_.find('.') == std::string::npos && host_ != "localhost") return Fail(sys::socket_error::kHostNotFound);
  if (Failed(socket_.Connect(host_, port_))) return Fail(socket_.last_error());
  return true;
}

bool CHTTPSocket::BuildRequest() {
  if (method_.empty()) method_ = "GET";
  if (protocol_.empty()) protocol_ = "HTTP/1.1";
  request_ = method_ + " " + (path_.empty() ? std::string("/") : path_) + " " + protocol_ + "\r\n";
  if (host_.empty()) return Fail(kErrorNoHost);
  request_ += "Host: " + host_;
  if (port_ != kDefaultHttpPort) {
    request_ += ':';
    request_ += std::to_string(port_);
  }
  request_ +=
      "\r\n"
      "Accept: */*\r\n"
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"
      "Connection: Keep-Alive\r\n"
      "Cache-Control: no-cache\r\n"
      "\r\n";
  return true;
}

bool CHTTPSocket::WaitAndReceive(void* buffer, std::size_t size, std::size_t* received) {
  *received = 0;
  std::uint32_t quiet_ms = 0;
  for (;;) {
    if (stop_ != nullptr && stop_->load()) return Fail(kErrorStopped);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_ || quiet_ms >= kSocketTimeoutMs) return Fail(sys::socket_error::kTimedOut);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now).count();
    const auto slice = static_cast<std::uint32_t>(
        std::min<std::int64_t>({kWaitSliceMs, left, std::int64_t{kSocketTimeoutMs} - quiet_ms}));
    if (Succeeded(socket_.WaitToReceive(slice))) break;
    if (socket_.last_error() != sys::socket_error::kTimedOut) return Fail(socket_.last_error());
    quiet_ms += slice;
  }
  if (Failed(socket_.Receive(buffer, size, received))) return Fail(socket_.last_error());
  return true;
}

bool CHTTPSocket::ReadHead() {
  head_.clear();
  while (head_.size() < kMaxHeadBytes && !IsHeadComplete(head_)) {
    char byte = 0;
    std::size_t received = 0;
    if (!WaitAndReceive(&byte, 1, &received)) {
      static_cast<void>(socket_.Close());
      return false;
    }
    // A connection closed before the blank line ends the head where it stands.
    if (received == 0) break;
    head_.push_back(byte);
  }
  return true;
}

bool CHTTPSocket::Request(const std::string& path, const std::string& method, const std::string& protocol) {
  path_ = path;
  if (!protocol.empty()) {
    method_ = method;
    protocol_ = protocol;
  }
  if (!BuildRequest()) return false;
  if (Failed(socket_.Send(request_))) return Fail(socket_.last_error());
  return ReadHead();
}

bool CHTTPSocket::StatusCode(int* code) const {
  const std::optional<int> status = ParseResponseHead(head_).status;
  if (!status) return false;
  *code = *status;
  return true;
}

bool CHTTPSocket::ReceiveBody(void* buffer, std::size_t size, std::size_t* received) {
  return WaitAndReceive(buffer, size, received);
}

void CHTTPSocket::Close() {
  if (Failed(socket_.Close())) last_error_ = socket_.last_error();
}

}  // namespace nox::update
