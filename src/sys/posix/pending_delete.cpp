// Deletion at the next start on Linux: the pairs Windows keeps in PendingFileRenameOperations,
// appended in the registry store. Existing pairs are kept byte for byte; whatever follows the
// list's end, or a value of another type, is not a list and is dropped.
#include "sys/pending_delete.h"

#include <cstdint>
#include <vector>

#include "sys/fault.h"
#include "sys/last_error.h"
#include "sys/registry.h"

namespace nox::sys {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pairs of a stored list, each source and target with its terminating zero, up to the
// empty source that ends the list (or the end of the data).
Bytes PairsOf(const RegistryValue& value) {
  if (value.type != kRegMultiSz) return {};
  const Bytes& data = value.data;
  const std::size_t units = data.size() / 2;
  // Index of the unit after the next terminator from `from`, or units + 1 when there is none.
  auto after_string = [&](std::size_t from) {
    for (std::size_t i = from; i < units; ++i) {
      if (data[2 * i] == 0 && data[2 * i + 1] == 0) return i + 1;
    }
    return units + 1;
  };
  std::size_t kept = 0;
  for (std::size_t at = 0; at < units;) {
    const std::size_t source_end = after_string(at);
    if (source_end == at + 1 || source_end > units) break;  // empty source ends the list
    const std::size_t target_end = after_string(source_end);
    if (target_end > units) break;
    kept = at = target_end;
  }
  return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(2 * kept));
}

}  // namespace

Status ScheduleDeleteAtRestart(const std::wstring& path) {
  if (CheckFault(FaultOp::kMoveFile)) return StatusFromWin32(LastError());
  RegistryKey key;
  Status status = RegistryKey::Create(RegistryRoot::kLocalMachine, kSessionManagerKey, &key);
  if (Failed(status)) return status;
  RegistryValue current;
  status = key.QueryValue(kPendingRenameValue, &current);
  // A list that is there but cannot be read is not replaced by one that holds this pair alone.
  if (Failed(status) && status != StatusFromWin32(win32_error::kFileNotFound)) return status;
  Bytes list = PairsOf(current);
  const Bytes source = EncodeRegistryString(kObjectPathPrefix + path);
  list.insert(list.end(), source.begin(), source.end());
  list.insert(list.end(), {0, 0, 0, 0});  // the empty target, then the list's end
  return key.SetValue(kPendingRenameValue, kRegMultiSz, list);
}

}  // namespace nox::sys
