// Response heads and chunked bodies as a server could send them: the head is read up to its
// blank line or the client's limit, its status and framing taken, and the rest fed to the
// chunk decoder in pieces whose sizes the input picks. Checks: a status is three digits, the
// decoder never yields more data than it was fed, and feeding the same bytes whole or in
// pieces gives the same data and the same end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/chunked_body.h"
#include "update/response_head.h"

using nox::update::ChunkedBody;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece_size = data[0] % 17 + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::size_t head_end = 0;
  while (head_end < input.size() && head_end < nox::update::kMaxHeadBytes &&
         !nox::update::IsHeadComplete(input.substr(0, head_end))) {
    ++head_end;
  }
  const nox::update::ResponseHead head = nox::update::ParseResponseHead(input.substr(0, head_end));
  if (head.status && (*head.status < 0 || *head.status > 999)) std::abort();

  const std::string_view body = input.substr(head_end);
  ChunkedBody whole;
  std::string whole_data;
  const ChunkedBody::Result whole_result = whole.Feed(body, &whole_data);

  ChunkedBody pieces;
  std::string pieces_data;
  ChunkedBody::Result pieces_result = ChunkedBody::Result::kMore;
  for (std::size_t at = 0; at < body.size() && pieces_result == ChunkedBody::Result::kMore; at += piece_size) {
    pieces_result = pieces.Feed(body.substr(at, piece_size), &pieces_data);
  }
  if (whole_data.size() > body.size() || whole_result != pieces_result || whole_data != pieces_data) std::abort();
  return 0;
}
