/*
 * Creates the missing folders of a path and, for an immunisation, puts two marker folders inside
 * and hides the result. ImmunisePath has CreateFolderChain check the path, split it and build the
 * folders from the root down, and sets the attributes last. IsImmunisedFolder later knows such a
 * folder by its marker alone.
 */
#include "removal/immunisation.h"

#include "fs/verbatim_path.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {

bool IsImmunisedFolder(const std::wstring& folder) {
  return sys::IsDirectoryPath(ReachablePath(JoinPath(folder, kImmuneMarkerFolder)));
}

bool IsDirectory(const std::wstring& path) {
  sys::DirectoryListing listing;
  sys::FindData entry;
  return Succeeded(listing.Open(path)) && listing.Next(&entry) && (entry.attributes & sys::kAttrDirectory) != 0;
}

bool SplitPathComponents(std::wstring_view path, std::vector<std::wstring>* components) {
  components->clear();
  if (path.find(L'\\') == std::wstring_view::npos) return false;
  std::size_t start = 0;
  for (std::size_t end = path.find(L'\\'); end != std::wstring_view::npos; end = path.find(L'\\', start)) {
    // The separator stays with its component, so plain appending rebuilds the path: "E:\a\b" gives
    // "E:\", "a\" and "b".
    components->emplace_back(path.substr(start, end + 1 - start));
    start = end + 1;
  }
  components->emplace_back(path.substr(start));
  return true;
}

Status CreateFolderChain(std::wstring* path, bool with_markers) {
  if (path->size() >= kMaxPath) return StatusFromWin32(win32_error::kFilenameExcedRange);
  if (IsDirectory(*path)) return StatusFromWin32(win32_error::kAlreadyExists);
  // A lone "E:\" shrinks to "E:" here and is then refused by the split.
  if (!path->empty() && path->back() == L'\\') path->pop_back();
  std::vector<std::wstring> components;
  if (!SplitPathComponents(*path, &components)) return StatusFromWin32(win32_error::kBadPathname);
  std::wstring partial = components.front();
  for (std::size_t i = 1; i < components.size(); ++i) {
    partial += components[i];
    // A failure is passed over here; with markers, a broken chain shows when the "con" folder
    // inside it cannot be made.
    if (!sys::IsDirectoryPath(partial)) static_cast<void>(sys::MakeDirectory(partial));
  }
  if (!with_markers) return kOk;
  // A plain "E:\x\con" is the console device; only the \\?\ form makes a folder of that name.
  const Status device_folder = sys::MakeDirectory(VerbatimPath(JoinPath(*path, kImmuneDeviceFolder)));
  // The marker only tells our folders from others; the immunisation holds without it.
  static_cast<void>(sys::MakeDirectory(VerbatimPath(JoinPath(*path, kImmuneMarkerFolder))));
  return device_folder;
}

Status ImmunisePath(const std::wstring& path) {
  std::wstring folder = path;
  if (Failed(CreateFolderChain(&folder, true))) return kFail;
  static_cast<void>(sys::SetAttributes(folder, sys::kAttrHidden | sys::kAttrSystem));
  return kOk;
}

}  // namespace nox
