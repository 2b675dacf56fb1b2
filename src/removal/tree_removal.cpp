// The removal of a folder with everything below it. Folders are removed through the platform
// layer only: a command line built from names found on a drive would let those names change
// what it does.
#include <algorithm>
#include <utility>

#include "removal/tree_listing.h"
#include "removal/threat_removal.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

// Removes a file, or a link of either kind; a read-only file has its attributes cleared first.
void RemoveEntry(const std::wstring& path, std::uint32_t attributes) {
  const bool folder_link = (attributes & sys::kAttrReparsePoint) != 0 && (attributes & sys::kAttrDirectory) != 0;
  if (folder_link) {
    static_cast<void>(sys::RemoveEmptyDirectory(path));
    return;
  }
  if (Failed(sys::RemoveFile(path)) && (attributes & sys::kAttrReadOnly) != 0) {
    static_cast<void>(sys::SetAttributes(path, sys::kAttrNormal));
    static_cast<void>(sys::RemoveFile(path));
  }
}

// Removes everything below `folder` (a \\?\ path): links are removed as links and never
// entered. Iterative, so that a deep tree cannot exhaust the stack.
void RemoveFolderContent(const std::wstring& folder) {
  std::vector<std::wstring> pending{folder};
  std::vector<std::wstring> found;  // in the order found: each below an earlier one
  while (!pending.empty()) {
    const std::wstring current = std::move(pending.back());
    pending.pop_back();
    sys::DirectoryListing listing;
    if (Failed(listing.Open(current + L"\\*"))) continue;
    sys::FindData entry;
    while (listing.Next(&entry)) {
      const std::wstring path = current + L'\\' + entry.name;
      if ((entry.attributes & sys::kAttrDirectory) != 0 && (entry.attributes & sys::kAttrReparsePoint) == 0) {
        pending.push_back(path);
        found.push_back(path);
      } else {
        RemoveEntry(path, entry.attributes);
      }
    }
  }
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    static_cast<void>(sys::SetAttributes(*it, sys::kAttrNormal));
    static_cast<void>(sys::RemoveEmptyDirectory(*it));
  }
}

// Removes one listed folder. A folder that still holds entries (a "con" folder, which the
// listing does not enter) loses its whole content first, as "rd /s /q" would have done.
void RemoveListedFolder(const std::wstring& listed) {
  // A drive root is never removed, nor emptied.
  if (IsDriveRoot(listed)) return;
  const std::wstring path = ExactVerbatimPath(listed);
  Status removed = sys::RemoveEmptyDirectory(path);
  if (Succeeded(removed)) return;
  // Windows refuses to remove read-only folders.
  if (Win32ErrorOf(removed) == win32_error::kAccessDenied) {
    static_cast<void>(sys::SetAttributes(path, sys::kAttrNormal));
    removed = sys::RemoveEmptyDirectory(path);
    if (Succeeded(removed)) return;
  }
  if (Win32ErrorOf(removed) != win32_error::kDirNotEmpty) return;
  RemoveFolderContent(path);
  static_cast<void>(sys::RemoveEmptyDirectory(path));
}

}  // namespace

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
      if (IsDriveRoot(folder) || plan_.Intercept(PlannedActionType::kDelete, folder, kind, "emptied folder")) continue;
      RemoveListedFolder(folder);
    }
  }
  return result;
}

}  // namespace nox
