// TCP connections over Winsock.
#include "sys/tcp_socket.h"

#include <winsock2.h>
#include <windows.h>

#include "sys/fault.h"
#include "sys/last_error.h"

namespace nox::sys {

Status StartSocketLibrary() {
  for (const WORD version : {MAKEWORD(2, 0), MAKEWORD(1, 1), MAKEWORD(1, 0)}) {
    WSADATA data{};
    if (::WSAStartup(version, &data) == 0) return kOk;
    ::WSACleanup();
  }
  return StatusFromWin32(static_cast<std::uint32_t>(::WSAGetLastError()));
}

void StopSocketLibrary() { ::WSACleanup(); }

Status TcpSocket::Fail() {
  last_error_ = static_cast<std::uint32_t>(::WSAGetLastError());
  if (last_error_ == 0) last_error_ = socket_error::kInvalidArgument;
  SetLastError(last_error_);
  return StatusFromWin32(last_error_);
}

Status TcpSocket::Create(std::uint32_t timeout_ms) {
  static_cast<void>(Close());
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return Fail();
  handle_ = static_cast<std::uintptr_t>(socket);
  const linger reset{1, 0};
  const DWORD timeout = timeout_ms;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset) != 0 ||
      ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) != 0 ||
      ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) != 0 ||
      ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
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
  // gethostbyname keeps its answer per thread, so concurrent downloads do not share it.
  const hostent* found = host.empty() ? nullptr : ::gethostbyname(host.c_str());
  if (found != nullptr && found->h_addrtype == AF_INET && found->h_addr_list[0] != nullptr) {
    address = *reinterpret_cast<const in_addr*>(found->h_addr_list[0]);
  } else {
    address.s_addr = host.empty() ? INADDR_NONE : ::inet_addr(host.c_str());
    if (address.s_addr == INADDR_NONE) {
      last_error_ = socket_error::kHostNotFound;
      SetLastError(last_error_);
      static_cast<void>(Close());
      return StatusFromWin32(last_error_);
    }
  }
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_addr = address;
  remote.sin_port = htons(port);
  if (::connect(static_cast<SOCKET>(handle_), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    const Status status = Fail();
    static_cast<void>(Close());
    return status;
  }
  return kOk;
}

Status TcpSocket::Send(std::string_view data) {
  const int sent = ::send(static_cast<SOCKET>(handle_), data.data(), static_cast<int>(data.size()), 0);
  if (sent == SOCKET_ERROR) return Fail();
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
  const int got = ::recv(static_cast<SOCKET>(handle_), static_cast<char*>(buffer), static_cast<int>(size), 0);
  if (got == SOCKET_ERROR) return Fail();
  *received = static_cast<std::size_t>(got);
  return kOk;
}

Status TcpSocket::WaitToReceive(std::uint32_t wait_ms) {
  // The wait is the first half of a receive, and fails where a receive would.
  if (CheckFault(FaultOp::kSocketReceive)) {
    last_error_ = LastError();
    return StatusFromWin32(last_error_);
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(handle_), &readable);
  timeval wait{static_cast<long>(wait_ms / 1000), static_cast<long>(wait_ms % 1000 * 1000)};
  // The first argument is ignored by Winsock.
  const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
  if (ready == SOCKET_ERROR) return Fail();
  if (ready == 0) {
    last_error_ = socket_error::kTimedOut;
    SetLastError(last_error_);
    return StatusFromWin32(last_error_);
  }
  return kOk;
}

Status TcpSocket::Close() {
  if (handle_ == kInvalid) return kOk;
  const SOCKET socket = static_cast<SOCKET>(handle_);
  handle_ = kInvalid;
  if (::closesocket(socket) != 0) return Fail();
  return kOk;
}

}  // namespace nox::sys
