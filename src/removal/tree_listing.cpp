// The tree listing that removals of whole folders work from.
#include "removal/tree_listing.h"

#include "fs/verbatim_path.h"
#include "removal/immunisation.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

// Lists the entries below `folder` (plain form, ending in a backslash; `verbatim` is the same
// folder in \\?\ form). Entries whose path holds "con" are listed as folders and not entered,
// so that device-named folders are removed as folders; links are listed, never entered.
void CollectTree(const std::wstring& folder, const std::wstring& verbatim, std::vector<std::wstring>* files,
                 std::vector<std::wstring>* folders) {
  sys::DirectoryListing listing;
  if (Failed(listing.Open(verbatim + L"*.*"))) return;
  sys::FindData entry;
  while (listing.Next(&entry)) {
    std::wstring path = folder + entry.name;
    // Deeper entries do not fit the lists; a folder that keeps them is removed whole later.
    if (path.size() >= kMaxPath) continue;
    const bool is_folder = (entry.attributes & sys::kAttrDirectory) != 0;
    if (FindNoCase(path, kImmuneDeviceFolder) != std::wstring::npos) {
      folders->push_back(std::move(path));
    } else if ((entry.attributes & sys::kAttrReparsePoint) != 0) {
      (is_folder ? folders : files)->push_back(std::move(path));
    } else if (is_folder) {
      folders->push_back(path);
      CollectTree(path + L'\\', verbatim + entry.name + L'\\', files, folders);
    } else {
      files->push_back(std::move(path));
    }
  }
}

}  // namespace

Status ListTree(const std::wstring& folder, std::vector<std::wstring>* files, std::vector<std::wstring>* folders) {
  if (!sys::IsDirectoryPath(folder)) return kFail;
  // Listed paths are the resolved folder plus the names as found, so that their \\?\ forms
  // reach exactly the entries listed.
  DrivePath parsed;
  const std::wstring root = ParseDrivePath(folder, &parsed) ? FormatDrivePath(parsed) : folder;
  folders->push_back(root);
  std::wstring plain = root;
  if (plain.back() != L'\\') plain += L'\\';
  std::wstring verbatim = VerbatimPath(root);
  if (verbatim.back() != L'\\') verbatim += L'\\';
  CollectTree(plain, verbatim, files, folders);
  return kOk;
}

}  // namespace nox
