// Resources on Linux: the table that the build embeds into the executable, searched the way
// FindResourceW searches (type names without regard to case).
#include "sys/resources.h"

#include "sys/last_error.h"
#include "sys/path_rules.h"
#include "sys/posix/embedded_resources.h"
#include "sys/status.h"

namespace nox::sys {
namespace {

bool SameType(const posix::EmbeddedResource& entry, ResourceType type) {
  if (type.name) return entry.type_name && EqualsNoCase(entry.type_name, type.name);
  return !entry.type_name && entry.type_number == type.number;
}

}  // namespace

std::span<const std::uint8_t> FindResourceBytes(ResourceType type, int id) {
  bool type_found = false;
  for (const posix::EmbeddedResource* entry = posix::kEmbeddedResources; entry->data; ++entry) {
    if (!SameType(*entry, type)) continue;
    type_found = true;
    if (entry->id == id) return {entry->data, entry->size};
  }
  SetLastError(type_found ? win32_error::kResourceNameNotFound : win32_error::kResourceTypeNotFound);
  return {};
}

}  // namespace nox::sys
