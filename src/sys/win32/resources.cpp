// Resources linked into the running executable by its resource script.
#include "sys/resources.h"

#include <windows.h>

namespace nox::sys {

std::span<const std::uint8_t> FindResourceBytes(ResourceType type, int id) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  const wchar_t* type_id = type.name != nullptr ? type.name : MAKEINTRESOURCEW(type.number);
  HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(id), type_id);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(self, found);
  if (loaded == nullptr) return {};
  const void* bytes = ::LockResource(loaded);
  if (bytes == nullptr) return {};
  return {static_cast<const std::uint8_t*>(bytes), ::SizeofResource(self, found)};
}

}  // namespace nox::sys
