// The response head's status and body framing, and the chunk decoder, on honest and broken input.
#include "update/response_head.h"

#include <gtest/gtest.h>

#include <string>

#include "update/chunked_body.h"

namespace nox::update {
namespace {

TEST(ResponseHeadTest, ReadsTheStatusAtItsFixedPlaceAndTheFraming) {
  const struct {
    const char* head;
    int status;  // -1: none
    BodyFraming framing;
    std::uint64_t length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n", 200, BodyFraming::kLength, 12},
      {"HTTP/1.1 206 Partial\r\ncontent-length:  7 \r\n\r\n", 206, BodyFraming::kLength, 7},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\nContent-Length: 5\r\n\r\n", 200, BodyFraming::kChunked, 0},
      {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\n", 200, BodyFraming::kUntilClose, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 200, BodyFraming::kInvalid, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 200, BodyFraming::kInvalid, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 200, BodyFraming::kInvalid, 0},
      // A head cut at the limit has no trustworthy fields; its body runs to the close.
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", 200, BodyFraming::kUntilClose, 0},
      {"HTTP/1.1 302 Found\r\n\r\n", 302, BodyFraming::kUntilClose, 0},
      {"HTTP/1.1 2x0 OK\r\n\r\n", -1, BodyFraming::kUntilClose, 0},
      {"HTTP/1.1 20", -1, BodyFraming::kUntilClose, 0},
      {"", -1, BodyFraming::kUntilClose, 0},
  };
  for (const auto& c : cases) {
    const ResponseHead head = ParseResponseHead(c.head);
    EXPECT_EQ(head.status.value_or(-1), c.status) << c.head;
    EXPECT_EQ(head.framing, c.framing) << c.head;
    EXPECT_EQ(head.content_length, c.length) << c.head;
  }
}

// Feeds the body one byte at a time as well as whole, since pieces end anywhere.
ChunkedBody::Result Decode(const std::string& body, bool bytewise, std::string* data) {
  ChunkedBody chunks;
  if (!bytewise) return chunks.Feed(body, data);
  ChunkedBody::Result result = ChunkedBody::Result::kMore;
  for (const char c : body) result = chunks.Feed(std::string_view(&c, 1), data);
  return result;
}

TEST(ChunkedBodyTest, KeepsOnlyTheDataAndSeesTheEndOrTheBreak) {
  using R = ChunkedBody::Result;
  const struct {
    std::string body;
    R result;
    const char* data;
  } cases[] = {
      {"5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n", R::kDone, "hello, world"},
      {"A\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\nafter", R::kDone, "0123456789"},
      {"5\r\nhello\r\n", R::kMore, "hello"},
      {"5\r\nhel", R::kMore, "hel"},
      {"5\r\nhelloX\r\n", R::kBroken, "hello"},
      {"g\r\n", R::kBroken, ""},
      {"\r\n", R::kBroken, ""},
      {"5\nhello", R::kBroken, ""},
      {"11111111111111111\r\n", R::kBroken, ""},
  };
  for (const auto& c : cases) {
    for (const bool bytewise : {false, true}) {
      std::string data;
      EXPECT_EQ(Decode(c.body, bytewise, &data), c.result) << c.body;
      EXPECT_EQ(data, c.data) << c.body;
    }
  }
}

}  // namespace
}  // namespace nox::update
