#include "update/response_head.h"

#include <limits>

namespace nox::update {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> ParseLength(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The last coding of a Transfer-Encoding list decides whether the body is chunked.
bool EndsWithChunked(std::string_view codings) {
  const std::size_t comma = codings.rfind(',');
  return EqualsNoCase(Trim(comma == std::string_view::npos ? codings : codings.substr(comma + 1)), "chunked");
}

}  // namespace

bool IsHeadComplete(std::string_view head) { return head.size() >= 4 && head.substr(head.size() - 4) == "\r\n\r\n"; }

ResponseHead ParseResponseHead(std::string_view head) {
  ResponseHead result;
  if (head.size() >= 12 && IsDigit(head[9]) && IsDigit(head[10]) && IsDigit(head[11])) {
    result.status = (head[9] - '0') * 100 + (head[10] - '0') * 10 + (head[11] - '0');
  }
  // A head cut at the size limit has lost its end: its fields cannot be trusted to be all.
  if (!IsHeadComplete(head)) return result;

  bool chunked = false;
  std::optional<std::uint64_t> length;
  bool length_invalid = false;
  std::size_t line_start = head.find(kLineEnd);
  while (line_start != std::string_view::npos) {
    line_start += kLineEnd.size();
    const std::size_t line_end = head.find(kLineEnd, line_start);
    if (line_end == std::string_view::npos) break;
    const std::string_view line = head.substr(line_start, line_end - line_start);
    line_start = line_end;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Transfer-Encoding")) {
      chunked = EndsWithChunked(value);
    } else if (EqualsNoCase(name, "Content-Length")) {
      const std::optional<std::uint64_t> parsed = ParseLength(value);
      if (!parsed || (length && *length != *parsed)) length_invalid = true;
      length = parsed;
    }
  }
  if (chunked) {
    result.framing = BodyFraming::kChunked;
  } else if (length_invalid) {
    result.framing = BodyFraming::kInvalid;
  } else if (length) {
    result.framing = BodyFraming::kLength;
    result.content_length = *length;
  }
  return result;
}

}  // namespace nox::update
