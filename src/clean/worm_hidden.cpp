#include "clean/worm_hidden.h"

#include <cstdint>

#include "fs/verbatim_path.h"
#include "sys/files.h"

namespace nox {

void ShowWormHidden(ScanContext& context, const std::wstring& path, std::string_view reason) {
  if (context.changes.WasUnhidden(path)) return;
  const std::wstring reachable = ReachablePath(path);
  const std::uint32_t attributes = sys::GetAttributes(reachable);
  if (attributes == sys::kInvalidAttributes || (attributes & sys::kAttrReparsePoint) != 0 ||
      (attributes & sys::kAttrHidden) == 0) {
    return;
  }
  // Counted only once shown: a file with other names (a hard link) is refused the change.
  if (Succeeded(context.changes.Unhide(path, reason))) ++context.tally.repaired;
}

}  // namespace nox
