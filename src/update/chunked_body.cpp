#include "update/chunked_body.h"

namespace nox::update {
namespace {

// Sixteen hexadecimal digits fill 64 bits; a size line or trailer line beyond a few kilobytes
// is no honest server's.
constexpr int kMaxSizeDigits = 16;
constexpr std::size_t kMaxLineLength = 4096;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ChunkedBody::Result ChunkedBody::Broken() {
  state_ = State::kBroken;
  return Result::kBroken;
}

ChunkedBody::Result ChunkedBody::Feed(std::string_view input, std::string* data) {
  std::size_t i = 0;
  while (i < input.size()) {
    const char c = input[i];
    switch (state_) {
      case State::kDone: return Result::kDone;
      case State::kBroken: return Result::kBroken;
      case State::kSize: {
        const int digit = HexValue(c);
        if (digit >= 0) {
          if (++size_digits_ > kMaxSizeDigits) return Broken();
          remaining_ = remaining_ << 4 | static_cast<std::uint64_t>(digit);
        } else if (size_digits_ == 0) {
          return Broken();
        } else if (c == ';' || c == ' ' || c == '\t') {
          state_ = State::kExtension;
          line_length_ = 0;
        } else if (c == '\r') {
          state_ = State::kSizeLineEnd;
        } else {
          return Broken();
        }
        ++i;
        break;
      }
      case State::kExtension:
        if (c == '\r') {
          state_ = State::kSizeLineEnd;
        } else if (c == '\n' || ++line_length_ > kMaxLineLength) {
          return Broken();
        }
        ++i;
        break;
      case State::kSizeLineEnd:
        if (c != '\n') return Broken();
        ++i;
        state_ = remaining_ == 0 ? State::kTrailer : State::kData;
        line_length_ = 0;
        break;
      case State::kData: {
        const std::size_t take = remaining_ < input.size() - i ? static_cast<std::size_t>(remaining_) : input.size() - i;
        data->append(input.substr(i, take));
        i += take;
        remaining_ -= take;
        if (remaining_ == 0) state_ = State::kDataCr;
        break;
      }
      case State::kDataCr:
        if (c != '\r') return Broken();
        ++i;
        state_ = State::kDataLf;
        break;
      case State::kDataLf:
        if (c != '\n') return Broken();
        ++i;
        state_ = State::kSize;
        remaining_ = 0;
        size_digits_ = 0;
        break;
      case State::kTrailer:
        // Trailer lines end with the empty line; their content is of no use here.
        ++i;
        if (c == '\n') {
          if (line_length_ == 1) {
            state_ = State::kDone;
            return Result::kDone;
          }
          line_length_ = 0;
        } else if (c == '\r' && line_length_ == 0) {
          line_length_ = 1;
        } else {
          line_length_ = line_length_ <= 1 ? 2 : line_length_ + 1;
          if (line_length_ > kMaxLineLength) return Broken();
        }
        break;
    }
  }
  if (state_ == State::kDone) return Result::kDone;
  return state_ == State::kBroken ? Result::kBroken : Result::kMore;
}

}  // namespace nox::update
