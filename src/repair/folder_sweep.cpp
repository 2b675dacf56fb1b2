// The folder sweep of the process scan: two levels of a program's folder through the file
// check, one listing open per level and no list of entries kept.
#include "removal/backup.h"
#include "repair/process_scanner.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

// The listing of every entry of `folder`; kFail when the pattern would not fit a path buffer.
Status OpenListing(const std::wstring& folder, sys::DirectoryListing* listing) {
  const std::wstring pattern = JoinPath(folder, L"*.*");
  if (pattern.size() >= kMaxPath) return kFail;
  return Failed(listing->Open(pattern)) ? kFail : kOk;
}

// The entry's full path, after giving the folder its trailing backslash; false when the path
// would not fit a path buffer.
bool EntryPath(std::wstring* folder, const std::wstring& name, std::wstring* path) {
  if (folder->empty() || folder->back() != L'\\') *folder += L'\\';
  *path = *folder + name;
  return path->size() < kMaxPath;
}

bool IsLink(const sys::FindData& entry) { return (entry.attributes & sys::kAttrReparsePoint) != 0; }
bool IsFolder(const sys::FindData& entry) { return (entry.attributes & sys::kAttrDirectory) != 0; }

}  // namespace

Status ProcessScanner::SweepFolder(std::wstring* folder) {
  Status result = kFail;
  std::wstring backup;
  static_cast<void>(GetBackupFolder(&backup));
  sys::DirectoryListing listing;
  if (Failed(OpenListing(*folder, &listing))) return kFail;
  sys::FindData entry;
  while (listing.Next(&entry)) {
    if (context_.StopRequested()) return result;
    std::wstring path;
    if (IsLink(entry) || !EntryPath(folder, entry.name, &path)) continue;
    if (!IsFolder(entry)) {
      file_check_.CheckFile(path);
      continue;
    }
    if (EqualsNoCase(path, backup)) continue;
    result = CheckFilesInFolder(&path);
    if (Failed(result) && context_.StopRequested()) return result;
  }
  return Succeeded(listing.EndStatus()) ? kOk : result;
}

Status ProcessScanner::CheckFilesInFolder(std::wstring* folder) {
  sys::DirectoryListing listing;
  if (Failed(OpenListing(*folder, &listing))) return kFail;
  sys::FindData entry;
  while (listing.Next(&entry)) {
    if (context_.StopRequested()) return kFail;
    std::wstring path;
    if (IsFolder(entry) || IsLink(entry) || !EntryPath(folder, entry.name, &path)) continue;
    file_check_.CheckFile(path);
  }
  return Succeeded(listing.EndStatus()) ? kOk : kFail;
}

}  // namespace nox
