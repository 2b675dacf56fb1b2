// Resources on Linux: the table that the build embeds into the executable, searched the way
// FindResourceW searches (type names without regard to case).
#include "sys/resources.h"

#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/embedded_resources.h"
#include "sys/status.h"

namespace nox::sys {
namespace {

// Searches the embedded resource table in order and returns a view of the first entry whose type
// and id both match. Types and ids may each be a number or a name, and a number never matches a
// name. Both FindResourceBytes overloads supply only the id test; Find does the rest.
bool SameType(const posix::EmbeddedResource& entry, ResourceType type) {
  if (type.name) return entry.type_name && EqualsNoCase(entry.type_name, type.name);
  return !entry.type_name && entry.type_number == type.number;
}

template <typename SameId>
std::span<const std::uint8_t> Find(ResourceType type, const SameId& same_id) {
  bool type_found = false;
  // The table ends at the entry whose data is null, so no real entry may have null data.
  for (const posix::EmbeddedResource* entry = posix::kEmbeddedResources; entry->data; ++entry) {
    if (!SameType(*entry, type)) continue;
    type_found = true;
    if (same_id(*entry)) return {entry->data, entry->size};
  }
  // Tells a known type without this id from a type that no entry has.
  SetLastError(type_found ? win32_error::kResourceNameNotFound : win32_error::kResourceTypeNotFound);
  return {};
}

}  // namespace

std::span<const std::uint8_t> FindResourceBytes(ResourceType type, int id) {
  return Find(type, [id](const posix::EmbeddedResource& entry) { return !entry.id_name && entry.id == id; });
}

std::span<const std::uint8_t> FindResourceBytes(ResourceType type, const wchar_t* name) {
  return Find(type, [name](const posix::EmbeddedResource& entry) {
    return entry.id_name && EqualsNoCase(entry.id_name, name);
  });
}

}  // namespace nox::sys
