// Resources of the running executable, found by type and id: the Windows build links them
// through a resource script, the Linux build embeds the same files at build time.
#pragma once

#include <cstdint>
#include <span>

namespace nox::sys {

// A type is a name such as L"TEXTTYPE" or a number such as 23 (RT_HTML).
struct ResourceType {
  const wchar_t* name = nullptr;
  int number = 0;
};
inline constexpr ResourceType NamedResourceType(const wchar_t* name) { return ResourceType{name, 0}; }
inline constexpr ResourceType NumberedResourceType(int number) { return ResourceType{nullptr, number}; }

// The resource's bytes, valid for the life of the process; empty when there is none
// (LastError() then says whether the type or the id was missing).
std::span<const std::uint8_t> FindResourceBytes(ResourceType type, int id);
// The same for a named resource ("MAIN.HTM"); names are compared without regard to case.
std::span<const std::uint8_t> FindResourceBytes(ResourceType type, const wchar_t* name);

}  // namespace nox::sys
