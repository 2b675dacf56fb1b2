#include "repair/known_path_removal.h"

#include "detect/threat_kind.h"
#include "sys/files.h"

namespace nox {

Status DeleteKnownPaths(ScanContext& context, const KnownPathList& list) {
  for (const std::wstring& path : list.paths()) {
    if (context.StopRequested()) return kFail;
    ++context.tally.scanned;
    if (!sys::PathExists(path)) continue;
    // What stays is in the counters and the report; the next path is removed all the same.
    if (sys::IsDirectoryPath(path) && path.find(L'.') == std::wstring::npos) {
      static_cast<void>(context.removal.RemoveTree(path, kKindKnownPath));
    } else {
      static_cast<void>(context.removal.Remove({path, kKindKnownPath, Occasion::kNamed}));
    }
  }
  return kOk;
}

}  // namespace nox
