// CHTTPSocket: the program's own minimal HTTP/1.1 client. One client fetches one address
// with GET: it connects, sends the fixed request, reads the response head one byte at a time
// (so that no body byte is taken with it, and at most kMaxHeadBytes), and hands the
// connection to the body reader. Texts are byte strings in the ANSI code page.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sys/tcp_socket.h"

namespace nox::update {

// The client's own error codes, beside Winsock's.
inline constexpr std::uint32_t kErrorNoHost = 80001;        // the request has no host
inline constexpr std::uint32_t kErrorNoSocket = 80002;      // the socket cannot be created
inline constexpr std::uint32_t kErrorConnectNoHost = 80003;  // Connect was given no host
inline constexpr std::uint32_t kErrorStopped = 80004;        // the client was asked to stop

// Sends and receives give up after this long; a connect is not bounded by it.
inline constexpr std::uint32_t kSocketTimeoutMs = 50000;
// A receive waits in slices of this length, looking between them for its deadline and a stop
// request, so that a silent server holds the client no longer than those allow.
inline constexpr std::uint32_t kWaitSliceMs = 100;

class CHTTPSocket {
 public:
  // The first live client starts the socket library and the last one to go stops it.
  CHTTPSocket();
  ~CHTTPSocket();
  CHTTPSocket(const CHTTPSocket&) = delete;
  CHTTPSocket& operator=(const CHTTPSocket&) = delete;

  bool Create();
  // From now on every receive fails once `deadline` has passed (kTimedOut) or *stop is true
  // (kErrorStopped); `stop` may be null. Without it only each receive's own time-out applies.
  void LimitWaits(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop);
  bool Connect(const std::string& host, std::uint16_t port);
  // Sends the request for `path` and reads the response head.
  bool Request(const std::string& path, const std::string& method, const std::string& protocol);
  // The status of the response head; false when there is no readable one.
  bool StatusCode(int* code) const;
  void Close();

  // Receives up to `size` body bytes; *received is 0 when the server closed the connection.
  bool ReceiveBody(void* buffer, std::size_t size, std::size_t* received);

  const std::string& response_head() const { return head_; }
  std::uint32_t last_error() const { return last_error_; }

 private:
  bool BuildRequest();
  bool ReadHead();
  bool WaitAndReceive(void* buffer, std::size_t size, std::size_t* received);
  bool Fail(std::uint32_t error);

  sys::TcpSocket socket_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::string method_;
  std::string protocol_;
  std::string path_;
  std::string request_;
  std::string head_;
  std::uint32_t last_error_ = 0;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace nox::update
