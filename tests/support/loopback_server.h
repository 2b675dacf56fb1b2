// A small HTTP server on 127.0.0.1 for the download and update tests, started and stopped by
// the test that owns it. It answers each request with the raw bytes registered for its path
// (head and body exactly as given, so that broken servers can be played too) and keeps every
// request it received. Unknown paths get a 404.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nox::test {

// The platform half: plain listening and connected sockets on loopback.
namespace loopback {
using RawSocket = std::intptr_t;
inline constexpr RawSocket kNoSocket = -1;
// Listens on 127.0.0.1 at a free port, given in *port.
RawSocket Listen(std::uint16_t* port);
RawSocket Accept(RawSocket listener);
// Appends what arrives to *data; false once the peer has closed or reset the connection.
bool ReceiveSome(RawSocket socket, std::string* data);
bool SendAll(RawSocket socket, std::string_view data);
// Ends the sending side, so that the peer reads the end of the stream, then closes.
void CloseGracefully(RawSocket socket);
void Close(RawSocket socket);
}  // namespace loopback

class LoopbackServer {
 public:
  enum class AfterResponse {
    kClose,     // close the connection once the response is sent
    kKeepOpen,  // keep it open until the client closes it, as a kept-alive connection
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1" + path: the address form that the program's client reaches on port().
  std::string Address(std::string_view path) const;
  // The same with ":port", which only the platform's downloader can use.
  std::string AddressWithPort(std::string_view path) const;

  void Serve(const std::string& path, std::string raw_response, AfterResponse after = AfterResponse::kClose);
  // Answers with `head` (the status line, fields and the blank line), then `piece` again and
  // again, `pause_ms` apart, until the client goes or the server stops: a body that never ends,
  // fast or slow.
  void ServeEndless(const std::string& path, std::string head, std::string piece, std::uint32_t pause_ms = 0);
  // How many such pieces went out since the last ServeEndless.
  std::size_t pieces_sent() const { return pieces_sent_; }
  // A 200 response carrying `body` with its Content-Length.
  void ServeBody(const std::string& path, std::string_view body);
  std::vector<std::string> requests() const;

 private:
  struct Response {
    std::string raw;
    AfterResponse after = AfterResponse::kClose;
    std::string repeated;  // sent after `raw` for as long as the client takes it
    std::uint32_t pause_ms = 0;
  };
  bool Stopping() const;
  void Run();
  void Answer(loopback::RawSocket connection);

  loopback::RawSocket listener_ = loopback::kNoSocket;
  std::uint16_t port_ = 0;
  bool stopping_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, Response> responses_;
  std::vector<std::string> requests_;
  std::atomic<std::size_t> pieces_sent_{0};
  std::thread thread_;
};

}  // namespace nox::test
