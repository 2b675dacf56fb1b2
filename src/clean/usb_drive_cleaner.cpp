#include "clean/usb_drive_cleaner.h"

#include "scan/scan_engine.h"
#include "sys/dir_list.h"
#include "sys/files.h"
#include "sys/path_rules.h"

namespace nox {

Status UsbDriveCleaner::ScanDrives(const DriveList& drives) {
  Status result = kFail;
  for (const DriveEntry& drive : drives) {
    result = WalkFolder(drive.root);
    if (Failed(result) && owner_->IsStopRequested()) break;
  }
  return result;
}

Status UsbDriveCleaner::WalkFolder(const std::wstring& folder) {
  sys::DirectoryListing listing;
  const Status opened = listing.Open(JoinPath(folder, L"*"));
  if (Failed(opened)) return opened;
  sys::FindData entry;
  while (listing.Next(&entry)) {
    if (owner_->IsStopRequested()) return kFail;
    // Links and junctions may lead off the drive or back into it: never followed.
    if (entry.attributes & sys::kAttrReparsePoint) continue;
    const std::wstring path = JoinPath(folder, entry.name);
    if (path.size() >= kMaxPath) continue;
    if (entry.attributes & sys::kAttrDirectory) {
      if (Failed(WalkFolder(path)) && owner_->IsStopRequested()) return kFail;
    } else {
      owner_->file_scanner().CheckFile(path);
    }
  }
  return kOk;
}

}  // namespace nox
