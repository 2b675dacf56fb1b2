#include "removal/immunisation_removal.h"

#include "fs/verbatim_path.h"
#include "removal/immunisation.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox {
namespace {

// True when the folder holds only the two folders an immunisation makes (either may be gone).
bool HoldsOnlyMarkers(const std::wstring& folder) {
  sys::DirectoryListing listing;
  // An empty folder lists nothing, and opening its listing fails as "not found".
  if (const Status opened = listing.Open(JoinPath(folder, L"*")); Failed(opened)) {
    return opened == StatusFromWin32(win32_error::kFileNotFound);
  }
  sys::FindData entry;
  while (listing.Next(&entry)) {
    const bool marker = EqualsNoCase(entry.name, kImmuneDeviceFolder) || entry.name == kImmuneMarkerFolder;
    if (!marker || (entry.attributes & sys::kAttrDirectory) == 0 || (entry.attributes & sys::kAttrReparsePoint) != 0) {
      return false;
    }
  }
  return Succeeded(listing.EndStatus());
}

}  // namespace

ImmunisationRemoval RemoveImmunisation(const std::wstring& path) {
  const std::wstring folder = VerbatimPath(path);
  const std::uint32_t attributes = sys::GetAttributes(folder);
  if (attributes == sys::kInvalidAttributes) return ImmunisationRemoval::kAbsent;
  if ((attributes & sys::kAttrDirectory) == 0 || (attributes & sys::kAttrReparsePoint) != 0 || !IsImmunisedFolder(path)) {
    return ImmunisationRemoval::kNotOurs;
  }
  if (!HoldsOnlyMarkers(folder)) return ImmunisationRemoval::kHoldsOthers;
  // The marker last, so that a folder that cannot be removed whole is still known as ours.
  static_cast<void>(sys::RemoveEmptyDirectory(JoinPath(folder, kImmuneDeviceFolder)));
  const std::wstring marker = JoinPath(folder, kImmuneMarkerFolder);
  static_cast<void>(sys::RemoveEmptyDirectory(marker));
  // Hidden and system, as the immunisation left it; read-only folders refuse removal.
  static_cast<void>(sys::SetAttributes(folder, sys::kAttrNormal));
  if (Succeeded(sys::RemoveEmptyDirectory(folder))) return ImmunisationRemoval::kRemoved;
  static_cast<void>(sys::MakeDirectory(marker));
  static_cast<void>(sys::SetAttributes(folder, attributes));
  return ImmunisationRemoval::kFailed;
}

}  // namespace nox
