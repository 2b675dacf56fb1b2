// One file of the boot-time deletion list, as the deletion logic holds it: a separately
// allocated copy of the fields it uses, linked into one of the entry lists.
#pragma once

#include <cstdint>

#include "driver/object_path.h"

namespace nox::driver {

struct BootEntry {
  BootEntry* next = nullptr;
  std::uint32_t skip = 0;   // 0, as the program writes it: the file is to be deleted
  std::uint32_t done = 0;   // set once the file is gone
  char16_t path[ObjectPath::kCapacity] = {};  // always zero-terminated
};

}  // namespace nox::driver
