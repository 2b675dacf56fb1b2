// Resources linked into the running executable by its resource script.
#include "sys/resources.h"

#include <windows.h>

namespace nox::sys {

namespace {

std::span<const std::uint8_t> Find(ResourceType type, const wchar_t* id) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  const wchar_t* type_id = type.name != nullptr ? type.name : MAKEINTRESOURCEW(type.number);
  HRSRC found = ::FindResourceW(self, id, type_id);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(self, found);
  if (loaded == nullptr) return {};
  const void* bytes = ::LockResource(loaded);
  if (bytes == nullptr) return {};
  return {static_cast<const std::uint8_t*>(bytes), ::SizeofResource(self, found)};
}

}  // namespace

std::span<const std::uint8_t> FindResourceBytes(ResourceType type, int id) { return Find(type, MAKEINTRESOURCEW(id)); }

std::span<const std::uint8_t> FindResourceBytes(ResourceType type, const wchar_t* name) { return Find(type, name); }

}  // namespace nox::sys
