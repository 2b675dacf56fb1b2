// The loopback test server's sockets: Winsock.
#include <winsock2.h>
#include <windows.h>

#include "support/loopback_server.h"

namespace nox::test::loopback {

RawSocket Listen(std::uint16_t* port) {
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, 16) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(socket);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return static_cast<RawSocket>(socket);
}

RawSocket Accept(RawSocket listener) {
  const SOCKET socket = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  return socket == INVALID_SOCKET ? kNoSocket : static_cast<RawSocket>(socket);
}

bool ReceiveSome(RawSocket socket, std::string* data) {
  char buffer[4096];
  const int got = ::recv(static_cast<SOCKET>(socket), buffer, sizeof buffer, 0);
  if (got <= 0) return false;
  data->append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool SendAll(RawSocket socket, std::string_view data) {
  while (!data.empty()) {
    const int sent = ::send(static_cast<SOCKET>(socket), data.data(), static_cast<int>(data.size()), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void CloseGracefully(RawSocket socket) {
  ::shutdown(static_cast<SOCKET>(socket), SD_SEND);
  Close(socket);
}

void Close(RawSocket socket) {
  if (socket != kNoSocket) ::closesocket(static_cast<SOCKET>(socket));
}

}  // namespace nox::test::loopback
