// REG_SZ data as the registry keeps it, as pure byte work: UTF-16LE with a terminating zero.
// Other stored formats hold text the same way (shell links, INI files in UTF-16).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nox::sys {

// REG_SZ data for text: UTF-16LE with a terminating zero.
std::vector<std::uint8_t> EncodeRegistryString(const std::wstring& text);
// Text of REG_SZ data up to its first zero character; an odd trailing byte is ignored.
std::wstring DecodeRegistryString(const std::vector<std::uint8_t>& data);

}  // namespace nox::sys
