#include "clean/immunisation.h"

#include "clean/verbatim_path.h"
#include "repair/system_repair.h"
#include "scan/scan_engine.h"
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
    components->emplace_back(path.substr(start, end + 1 - start));
    start = end + 1;
  }
  components->emplace_back(path.substr(start));
  return true;
}

bool CreateFolderChain(std::wstring* path, bool with_markers) {
  if (path->size() >= kMaxPath || IsDirectory(*path)) return false;
  if (!path->empty() && path->back() == L'\\') path->pop_back();
  std::vector<std::wstring> components;
  if (!SplitPathComponents(*path, &components)) return false;
  std::wstring partial = components.front();
  for (std::size_t i = 1; i < components.size(); ++i) {
    partial += components[i];
    if (!sys::IsDirectoryPath(partial)) sys::MakeDirectory(partial);
  }
  if (!with_markers) return true;
  // A plain "E:\x\con" is the console device; only the \\?\ form makes a folder of that name.
  const bool made_device_folder = Succeeded(sys::MakeDirectory(VerbatimPath(JoinPath(*path, kImmuneDeviceFolder))));
  sys::MakeDirectory(VerbatimPath(JoinPath(*path, kImmuneMarkerFolder)));
  return made_device_folder;
}

Status SystemRepair::ImmunisePath(const std::wstring& path) {
  std::wstring folder = path;
  if (!CreateFolderChain(&folder, true)) return kFail;
  owner_->AddImmunised(0);
  sys::SetAttributes(folder, sys::kAttrHidden | sys::kAttrSystem);
  return kOk;
}

Status SystemRepair::ListTree(const std::wstring& folder, std::vector<std::wstring>* files,
                              std::vector<std::wstring>* folders) {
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
