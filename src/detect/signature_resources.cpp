#include "detect/signature_resources.h"

#include <algorithm>
#include <cstring>

namespace nox {
namespace {

constexpr std::size_t kCrcGroupSize = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number at the start of `text` as the C library reads base 16 ("%x", strtol): a NUL
// ends the text, a negative number wraps around. The groups are at most 8 digits long, so
// the value never overflows.
std::uint32_t ReadHexNumber(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigitValue(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A check word compared as the C string it holds: at most 4 bytes, up to a NUL.
std::string_view CheckWord(const std::uint8_t* word) {
  const char* text = reinterpret_cast<const char*>(word);
  return std::string_view(text, strnlen(text, kCheckWordSize));
}

}  // namespace

Status LoadSignatures(std::span<const std::uint8_t> resource, std::vector<std::uint32_t>* set) {
  const std::string_view text = AsText(resource);
  Status result = kOk;
  for (std::size_t offset = 0; offset < text.size(); offset += kCrcGroupSize) {
    const std::uint32_t value = ReadHexNumber(text.substr(offset, kCrcGroupSize));
    if (value == 0) {
      result = kFail;
      break;
    }
    if (std::find(set->begin(), set->end(), value) == set->end()) set->push_back(value);
  }
  std::sort(set->begin(), set->end());
  return result;
}

bool ContainsCrc(std::span<const std::uint32_t> set, std::uint32_t crc) {
  return std::binary_search(set.begin(), set.end(), crc);
}

std::vector<std::uint8_t> HexToBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2 + 1);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(ReadHexNumber(text.substr(i, 2)) & 0xFFu));
  }
  return bytes;
}

bool DescrambleResource(std::span<const std::uint8_t> resource, std::vector<std::uint8_t>* payload) {
  payload->clear();
  if (resource.empty()) return false;
  const std::vector<std::uint8_t> decoded = HexToBytes(AsText(resource));
  if (decoded.size() < kScrambledPayloadOffset) return false;
  const std::uint8_t* check_a = decoded.data() + kScrambleKeySize;
  if (CheckWord(check_a) != CheckWord(check_a + kCheckWordSize)) return false;
  payload->assign(decoded.begin() + kScrambledPayloadOffset, decoded.end());
  for (std::size_t i = 0; i < payload->size(); ++i) {
    (*payload)[i] ^= decoded[i % kScrambleKeySize] ^ kDescrambleConstant;
  }
  return true;
}

std::vector<std::string> ParseKnownPathValues(std::span<const std::uint8_t> payload) {
  const std::string_view text = AsText(payload);
  std::vector<std::string> values;
  std::size_t p = 0;
  while (p < text.size() && text[p] != '\0') {
    const std::size_t equals = text.find('=', p);
    if (equals == std::string_view::npos) break;
    const std::size_t start = equals + 1;
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Past the line end: CR and the byte after it (its LF), or a lone LF.
    p = end < text.size() && text[end] == '\r' ? end + 2 : end + 1;
    const std::size_t length = end - start;
    if (length < kKnownPathMinLength || length > kKnownPathMaxLength) continue;
    const std::string_view value = text.substr(start, length);
    values.emplace_back(value.substr(0, value.find('\0')));
  }
  return values;
}

}  // namespace nox
