// The typed accessors of a registry key, the same on both platforms: they only encode and decode
// the bytes that QueryValue and SetValue carry (REG_SZ as sys/registry_string.h keeps it,
// REG_DWORD as four little-endian bytes).
#include <cstdint>
#include <string>
#include <vector>

#include "sys/last_error.h"
#include "sys/little_endian.h"
#include "sys/registry.h"

namespace nox::sys {

Status RegistryKey::QueryString(const std::wstring& name, std::wstring* text) const {
  RegistryValue value;
  const Status status = QueryValue(name, &value);
  if (Failed(status)) return status;
  if (value.type != kRegSz && value.type != kRegExpandSz) {
    SetLastError(win32_error::kInvalidDatatype);
    return StatusFromWin32(win32_error::kInvalidDatatype);
  }
  *text = DecodeRegistryString(value.data);
  return kOk;
}

Status RegistryKey::QueryDword(const std::wstring& name, std::uint32_t* number) const {
  RegistryValue value;
  const Status status = QueryValue(name, &value);
  if (Failed(status)) return status;
  if (value.type != kRegDword || value.data.size() != 4) {
    SetLastError(win32_error::kInvalidDatatype);
    return StatusFromWin32(win32_error::kInvalidDatatype);
  }
  *number = ReadLe32(value.data.data());
  return kOk;
}

Status RegistryKey::SetString(const std::wstring& name, const std::wstring& text, std::uint32_t type) {
  return SetValue(name, type, EncodeRegistryString(text));
}

Status RegistryKey::SetDword(const std::wstring& name, std::uint32_t number) {
  return SetValue(name, kRegDword,
                  {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                   static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)});
}

}  // namespace nox::sys
