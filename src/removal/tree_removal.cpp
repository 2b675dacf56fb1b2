// The removal of a folder with everything below it: its files through the one removal, its
// folders through the change seam, deepest first.
#include <algorithm>

#include "removal/threat_removal.h"
#include "removal/tree_listing.h"
#include "sys/path_rules.h"

namespace nox {

Status ThreatRemoval::RemoveTree(const std::wstring& path, ThreatKind kind) {
  std::vector<std::wstring> files;
  std::vector<std::wstring> folders;
  // Whatever could be listed is removed; the result below says whether anything was.
  static_cast<void>(ListTree(path, &files, &folders));
  Status result = kFail;
  if (!files.empty()) {
    result = kOk;
    for (const std::wstring& file : files) static_cast<void>(Remove({file, kind, Occasion::kNamed}));
  }
  if (!folders.empty()) {
    result = kOk;
    // Deeper folders have longer paths, so they go before the folders that hold them.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    for (const std::wstring& folder : folders) {
      if (!IsDriveRoot(folder)) changes_.RemoveEmptiedFolder(folder, kind);
    }
  }
  return result;
}

}  // namespace nox
