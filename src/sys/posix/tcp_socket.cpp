// TCP connections over BSD sockets, with errno mapped to Winsock's numbers.
#include "sys/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

#include "sys/fault.h"
#include "sys/last_error.h"

namespace nox::sys {
namespace {

std::uint32_t SocketErrorFromErrno(int error) {
  switch (error) {
    case EINTR: return socket_error::kInterrupted;
    case EMFILE:
    case ENFILE: return socket_error::kTooManySockets;
    case ENETDOWN: return socket_error::kNetworkDown;
    case ENETUNREACH: return socket_error::kNetworkUnreachable;
    case ECONNABORTED: return socket_error::kConnectionAborted;
    case ECONNRESET:
    case EPIPE: return socket_error::kConnectionReset;
    case ENOBUFS:
    case ENOMEM: return socket_error::kNoBuffers;
    case ENOTCONN: return socket_error::kNotConnected;
    case EAGAIN:
    case ETIMEDOUT: return socket_error::kTimedOut;
    case ECONNREFUSED: return socket_error::kConnectionRefused;
    case EHOSTUNREACH: return socket_error::kHostUnreachable;
    default: return socket_error::kInvalidArgument;
  }
}

// gethostbyname's answer, taken with the reentrant form since downloads run on several threads.
bool ResolveName(const std::string& host, in_addr* address) {
  hostent entry{};
  hostent* found = nullptr;
  int error = 0;
  std::vector<char> scratch(2048);
  while (gethostbyname_r(host.c_str(), &entry, scratch.data(), scratch.size(), &found, &error) == ERANGE) {
    scratch.resize(scratch.size() * 2);
  }
  if (found == nullptr || found->h_addrtype != AF_INET || found->h_addr_list[0] == nullptr) return false;
  *address = *reinterpret_cast<const in_addr*>(found->h_addr_list[0]);
  return true;
}

}  // namespace

Status StartSocketLibrary() { return kOk; }
void StopSocketLibrary() {}

Status TcpSocket::Fail() {
  last_error_ = SocketErrorFromErrno(errno);
  SetLastError(last_error_);
  return StatusFromWin32(last_error_);
}

Status TcpSocket::Create(std::uint32_t timeout_ms) {
  static_cast<void>(Close());
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return Fail();
  handle_ = static_cast<std::uintptr_t>(fd);
  const linger reset{1, 0};
  const timeval timeout{static_cast<time_t>(timeout_ms / 1000), static_cast<suseconds_t>(timeout_ms % 1000 * 1000)};
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const Status status = Fail();
    static_cast<void>(Close());
    return status;
  }
  return kOk;
}

Status TcpSocket::Connect(const std::string& host, std::uint16_t port) {
  if (CheckFault(FaultOp::kSocketConnect)) {
    last_error_ = LastError();
    static_cast<void>(Close());
    return StatusFromWin32(last_error_);
  }
  in_addr address{};
  if (host.empty() || (!ResolveName(host, &address) && inet_aton(host.c_str(), &address) == 0)) {
    last_error_ = socket_error::kHostNotFound;
    SetLastError(last_error_);
    static_cast<void>(Close());
    return StatusFromWin32(last_error_);
  }
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr = address;
  remote.sin_port = htons(port);
  int result;
  do {
    result = connect(static_cast<int>(handle_), reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const Status status = Fail();
    static_cast<void>(Close());
    return status;
  }
  return kOk;
}

Status TcpSocket::Send(std::string_view data) {
  ssize_t sent;
  do {
    sent = send(static_cast<int>(handle_), data.data(), data.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Fail();
  if (static_cast<std::size_t>(sent) != data.size()) {
    last_error_ = socket_error::kConnectionReset;
    SetLastError(last_error_);
    return StatusFromWin32(last_error_);
  }
  return kOk;
}

Status TcpSocket::Receive(void* buffer, std::size_t size, std::size_t* received) {
  *received = 0;
  if (CheckFault(FaultOp::kSocketReceive)) {
    last_error_ = LastError();
    return StatusFromWin32(last_error_);
  }
  ssize_t got;
  do {
    got = recv(static_cast<int>(handle_), buffer, size, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Fail();
  *received = static_cast<std::size_t>(got);
  return kOk;
}

Status TcpSocket::WaitToReceive(std::uint32_t wait_ms) {
  // The wait is the first half of a receive, and fails where a receive would.
  if (CheckFault(FaultOp::kSocketReceive)) {
    last_error_ = LastError();
    return StatusFromWin32(last_error_);
  }
  pollfd watched{static_cast<int>(handle_), POLLIN, 0};
  const int ready = poll(&watched, 1, static_cast<int>(wait_ms));
  // An interrupted wait is a short one; the caller waits again for what is left.
  if (ready < 0 && errno != EINTR) return Fail();
  if (ready <= 0) {
    last_error_ = socket_error::kTimedOut;
    SetLastError(last_error_);
    return StatusFromWin32(last_error_);
  }
  return kOk;
}

Status TcpSocket::Close() {
  if (handle_ == kInvalid) return kOk;
  const int fd = static_cast<int>(handle_);
  handle_ = kInvalid;
  if (close(fd) != 0) return Fail();
  return kOk;
}

}  // namespace nox::sys
