#include "support/loopback_server.h"

#include <chrono>

#include "sys/tcp_socket.h"

namespace nox::test {

LoopbackServer::LoopbackServer() {
  static_cast<void>(sys::StartSocketLibrary());
  listener_ = loopback::Listen(&port_);
  if (listener_ != loopback::kNoSocket) thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) {
    // A connection of our own wakes the accept, which then sees that it is to stop.
    sys::TcpSocket wake;
    if (Succeeded(wake.Create(1000))) static_cast<void>(wake.Connect("127.0.0.1", port_));
    thread_.join();
  }
  loopback::Close(listener_);
  sys::StopSocketLibrary();
}

std::string LoopbackServer::Address(std::string_view path) const { return "http://127.0.0.1" + std::string(path); }

std::string LoopbackServer::AddressWithPort(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackServer::Serve(const std::string& path, std::string raw_response, AfterResponse after) {
  std::lock_guard lock(mutex_);
  responses_[path] = Response{std::move(raw_response), after, {}, 0};
}

void LoopbackServer::ServeEndless(const std::string& path, std::string head, std::string piece, std::uint32_t pause_ms) {
  std::lock_guard lock(mutex_);
  responses_[path] = Response{std::move(head), AfterResponse::kClose, std::move(piece), pause_ms};
  pieces_sent_ = 0;
}

void LoopbackServer::ServeBody(const std::string& path, std::string_view body) {
  Serve(path, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body));
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackServer::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void LoopbackServer::Run() {
  for (;;) {
    const loopback::RawSocket connection = loopback::Accept(listener_);
    if (Stopping()) {
      loopback::Close(connection);
      return;
    }
    if (connection != loopback::kNoSocket) Answer(connection);
  }
}

void LoopbackServer::Answer(loopback::RawSocket connection) {
  std::string request;
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (!loopback::ReceiveSome(connection, &request)) break;
  }
  const std::size_t path_start = request.find(' ');
  const std::size_t path_end = path_start == std::string::npos ? path_start : request.find(' ', path_start + 1);
  const std::string path = path_end == std::string::npos ? std::string() : request.substr(path_start + 1, path_end - path_start - 1);
  Response response{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", AfterResponse::kClose, {}, 0};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const auto found = responses_.find(path);
    if (found != responses_.end()) response = found->second;
  }
  loopback::SendAll(connection, response.raw);
  // A client that ends the download closes the connection, and the next piece fails to go.
  while (!response.repeated.empty() && !Stopping() && loopback::SendAll(connection, response.repeated)) {
    ++pieces_sent_;
    std::this_thread::sleep_for(std::chrono::milliseconds(response.pause_ms));
  }
  if (response.after == AfterResponse::kKeepOpen) {
    std::string ignored;
    while (loopback::ReceiveSome(connection, &ignored)) {
    }
  }
  loopback::CloseGracefully(connection);
}

}  // namespace nox::test
