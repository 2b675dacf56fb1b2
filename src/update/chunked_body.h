// Decodes a body sent with chunked transfer coding, fed in whatever pieces the connection
// delivers, so that the saved file holds the data without the chunk sizes. Untrusted input:
// size lines and trailers are bounded, and anything malformed breaks the body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nox::update {

class ChunkedBody {
 public:
  enum class Result { kMore, kDone, kBroken };

  // Appends the data carried by `input` to *data. Once kDone or kBroken, further input is
  // ignored and the same result is returned.
  Result Feed(std::string_view input, std::string* data);

 private:
  enum class State { kSize, kExtension, kSizeLineEnd, kData, kDataCr, kDataLf, kTrailer, kDone, kBroken };

  Result Broken();

  State state_ = State::kSize;
  std::uint64_t remaining_ = 0;  // chunk size, then the bytes of it still to come
  int size_digits_ = 0;
  std::size_t line_length_ = 0;  // of the current extension or trailer line
};

}  // namespace nox::update
