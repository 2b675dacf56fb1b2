// The head of an HTTP response as the client reads it: the status from the fixed positions
// of the first line, and how the body that follows is framed. Everything here comes from the
// network and is untrusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nox::update {

// The client reads at most this many bytes of head, one at a time.
inline constexpr std::size_t kMaxHeadBytes = 1024;

enum class BodyFraming {
  kUntilClose,  // no length given, or a head cut at kMaxHeadBytes: the body ends with the connection
  kLength,      // Content-Length bytes
  kChunked,     // chunked transfer coding
  kInvalid,     // a length that cannot be trusted (garbled, or two that differ)
};

struct ResponseHead {
  std::optional<int> status;  // the three digits at positions 9 to 11; none in a head of fewer than 12
  BodyFraming framing = BodyFraming::kUntilClose;
  std::uint64_t content_length = 0;
};

// True once `head` ends with the blank line that closes it.
bool IsHeadComplete(std::string_view head);
ResponseHead ParseResponseHead(std::string_view head);

}  // namespace nox::update
