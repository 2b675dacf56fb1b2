// A blocking IPv4 TCP connection for the update's HTTP client: Winsock on Windows, BSD sockets
// on Linux. Errors are kept in Winsock numbering on both platforms (WSAECONNREFUSED 10061...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sys/status.h"

namespace nox::sys {

// Winsock's numbers for the failures the client meets; Linux maps errno to them.
namespace socket_error {
inline constexpr std::uint32_t kInterrupted = 10004;
inline constexpr std::uint32_t kInvalidArgument = 10022;
inline constexpr std::uint32_t kTooManySockets = 10024;
inline constexpr std::uint32_t kNetworkDown = 10050;
inline constexpr std::uint32_t kNetworkUnreachable = 10051;
inline constexpr std::uint32_t kConnectionAborted = 10053;
inline constexpr std::uint32_t kConnectionReset = 10054;
inline constexpr std::uint32_t kNoBuffers = 10055;
inline constexpr std::uint32_t kNotConnected = 10057;
inline constexpr std::uint32_t kTimedOut = 10060;
inline constexpr std::uint32_t kConnectionRefused = 10061;
inline constexpr std::uint32_t kHostUnreachable = 10065;
inline constexpr std::uint32_t kHostNotFound = 11001;
}  // namespace socket_error

// Starts the socket library (WSAStartup: version 2.0, then 1.1, then 1.0); nothing on Linux.
// Every successful start is matched by one StopSocketLibrary.
Status StartSocketLibrary();
void StopSocketLibrary();

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket() { static_cast<void>(Close()); }
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // A TCP socket that resets its connection when closed (linger on, 0 seconds), whose sends
  // and receives give up after `timeout_ms`, bound to any local address and port.
  Status Create(std::uint32_t timeout_ms);
  // Resolves `host` as a name, else as a dotted IPv4 address, and connects (blocking).
  Status Connect(const std::string& host, std::uint16_t port);
  // Sends all of `data` in one call.
  Status Send(std::string_view data);
  // Receives up to `size` bytes; *received is 0 when the peer closed the connection.
  Status Receive(void* buffer, std::size_t size, std::size_t* received);
  // Waits up to `wait_ms` until a Receive would not block (data, the peer's close or an error
  // is there); fails with kTimedOut when nothing came. Unlike a receive that timed out, this
  // leaves the connection usable, so that a caller can wait in slices and look up in between.
  Status WaitToReceive(std::uint32_t wait_ms);
  // Closes the socket; kOk when there was none.
  Status Close();

  bool IsOpen() const { return handle_ != kInvalid; }
  // The Winsock error of the last failure of this socket.
  std::uint32_t last_error() const { return last_error_; }

 private:
  Status Fail();

  static constexpr std::uintptr_t kInvalid = ~std::uintptr_t{0};
  std::uintptr_t handle_ = kInvalid;  // SOCKET on Windows, descriptor on Linux
  std::uint32_t last_error_ = 0;
};

}  // namespace nox::sys
