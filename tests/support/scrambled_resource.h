// A known-path resource as the build writes it: key, the two check words and the scrambled
// payload, in hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detect/signature_resources.h"

namespace nox::test {

inline std::string ScrambledResource(std::string_view payload, std::string_view check_a = "NXK1",
                                     std::string_view check_b = "NXK1") {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(0x31 * i + 7));
  const std::vector<std::uint8_t> key(bytes);
  for (std::string_view word : {check_a, check_b}) {
    for (std::size_t i = 0; i < kCheckWordSize; ++i) bytes.push_back(i < word.size() ? word[i] : 0);
  }
  for (std::size_t i = 0; i < payload.size(); ++i) {
    bytes.push_back(static_cast<std::uint8_t>(payload[i]) ^ key[i % 16] ^ kDescrambleConstant);
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace nox::test
