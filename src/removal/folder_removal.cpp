#include "removal/folder_removal.h"

#include <utility>
#include <vector>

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

}  // namespace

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

}  // namespace nox
