// The loopback test server's sockets: BSD sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/loopback_server.h"

namespace nox::test::loopback {

RawSocket Listen(std::uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

RawSocket Accept(RawSocket listener) {
  int fd;
  do {
    fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoSocket : fd;
}

bool ReceiveSome(RawSocket socket, std::string* data) {
  char buffer[4096];
  ssize_t got;
  do {
    got = recv(static_cast<int>(socket), buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  data->append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool SendAll(RawSocket socket, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = send(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void CloseGracefully(RawSocket socket) {
  shutdown(static_cast<int>(socket), SHUT_WR);
  Close(socket);
}

void Close(RawSocket socket) {
  if (socket != kNoSocket) close(static_cast<int>(socket));
}

}  // namespace nox::test::loopback
