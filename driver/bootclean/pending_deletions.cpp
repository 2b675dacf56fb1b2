// Processing the pending-deletion pairs.
#include "driver/bootclean/pending_deletions.h"

#include <cstdint>
#include <string>
#include <vector>

#include "sys/pending_delete.h"
#include "sys/registry.h"

namespace nox::driver {
namespace {

// The strings of REG_MULTI_SZ data, up to the empty string that ends the list.
std::vector<std::u16string> StringsOf(const std::vector<std::uint8_t>& data) {
  // Reads a registry value as pairs of strings, source then target, and hands the sources with an
  // empty target to the cleaner's DeleteListedFile. StringsOf keeps empty strings, since they
  // carry meaning here, and leaves it to the caller to stop at the end of the list. The value is
  // removed at the end, even when its type is wrong or a deletion failed.
  std::vector<std::u16string> strings;
  std::u16string current;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    // Units are stored low byte first: 41 00 gives u'A'.
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit != 0) {
      current.push_back(unit);
      continue;
    }
    strings.push_back(current);
    current.clear();
  }
  return strings;
}

}  // namespace

void ProcessPendingDeletions(BootCleaner& cleaner) {
  sys::RegistryKey key;
  if (Failed(sys::RegistryKey::Open(sys::RegistryRoot::kLocalMachine, sys::kSessionManagerKey, true, &key))) return;
  sys::RegistryValue value;
  if (Failed(key.QueryValue(sys::kPendingRenameValue, &value))) return;
  if (value.type == sys::kRegMultiSz) {
    const std::vector<std::u16string> strings = StringsOf(value.data);
    // An empty source ends the list, and i + 1 keeps a source without a target from being used.
    for (std::size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
      if (strings[i + 1].empty()) cleaner.DeleteListedFile(strings[i].c_str());
    }
  }
  static_cast<void>(key.DeleteValue(sys::kPendingRenameValue));
}

}  // namespace nox::driver
