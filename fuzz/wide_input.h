// Wide text from fuzzer bytes. A byte below 0x80 is that character, so that paths and
// patterns are easy to reach; a higher byte introduces the next two bytes as one UTF-16LE
// code unit, so that every character of the BMP and lone surrogates are reached too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nox::fuzz {

inline std::wstring WideFromBytes(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(static_cast<wchar_t>(lead));
    } else if (i + 2 < bytes.size()) {
      const unsigned low = static_cast<unsigned char>(bytes[i + 1]);
      const unsigned high = static_cast<unsigned char>(bytes[i + 2]);
      text.push_back(static_cast<wchar_t>(low | (high << 8)));
      i += 2;
    } else {
      break;
    }
  }
  return text;
}

}  // namespace nox::fuzz
