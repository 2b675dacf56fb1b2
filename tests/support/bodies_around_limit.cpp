#include "support/bodies_around_limit.h"

namespace nox::test {
namespace {

std::string Chunk(const std::string& data) {
  static const char kHex[] = "0123456789abcdef";
  std::string size;
  for (std::size_t n = data.size(); n > 0; n /= 16) size.insert(size.begin(), kHex[n % 16]);
  return size + "\r\n" + data + "\r\n";
}

}  // namespace

std::vector<BodyAroundLimit> BodiesAroundLimit(std::uint64_t max_bytes) {
  const std::string full(static_cast<std::size_t>(max_bytes), 'a');
  const std::string over = full + "b";
  const std::string half = full.substr(0, full.size() / 2);
  const std::string rest = full.substr(half.size());
  const std::string block(1024, 'x');
  const std::string length_head = "HTTP/1.1 200 OK\r\nContent-Length: ";
  const std::string chunked_head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string until_close_head = "HTTP/1.0 200 OK\r\n\r\n";
  return {
      {"the limit by length", length_head + std::to_string(full.size()) + "\r\n\r\n" + full, "", true, full},
      {"the limit in chunks", chunked_head + Chunk(half) + Chunk(rest) + "0\r\n\r\n", "", true, full},
      {"the limit up to the close", until_close_head + full, "", true, full},
      {"a byte past by length", length_head + std::to_string(over.size()) + "\r\n\r\n" + over, "", false, ""},
      {"a byte past in chunks", chunked_head + Chunk(full) + Chunk("b") + "0\r\n\r\n", "", false, ""},
      {"a byte past up to the close", until_close_head + over, "", false, ""},
      {"a petabyte announced", length_head + "1125899906842624\r\n\r\n", block, false, ""},
      {"endless up to the close", until_close_head, block, false, ""},
      {"endless chunks", chunked_head, Chunk(block), false, ""},
  };
}

void ServeBodyAroundLimit(LoopbackServer& server, const std::string& path, const BodyAroundLimit& answer) {
  if (answer.endless.empty()) {
    server.Serve(path, answer.head);
  } else {
    server.ServeEndless(path, answer.head, answer.endless);
  }
}

}  // namespace nox::test
