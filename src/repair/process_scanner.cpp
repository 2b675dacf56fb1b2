// The process scan: each running program's image and folder through the file check.
#include "repair/process_scanner.h"

#include <algorithm>

#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/processes.h"
#include "sys/volumes.h"

namespace nox {

Status ProcessScanner::ScanProcesses() {
  std::vector<sys::ProcessEntry> processes;
  if (Failed(sys::SnapshotProcesses(&processes))) return kFail;
  scanned_folders_.clear();
  for (const sys::ProcessEntry& process : processes) {
    if (context_.StopRequested()) break;
    std::wstring image;
    if (Failed(sys::GetProcessImagePath(process.id, &image))) continue;
    if (image.size() <= 2 || !sys::PathExists(image) || !sys::IsOnListedDrive(image)) continue;
    file_check_.CheckFile(image);

    std::wstring folder(ParentPart(image));
    folder += L'\\';
    const bool scanned = std::any_of(scanned_folders_.begin(), scanned_folders_.end(),
                                     [&](const std::wstring& done) { return EqualsNoCase(done, folder); });
    if (scanned) continue;
    const Status result = SweepFolder(&folder);
    if (Failed(result) && context_.StopRequested()) return result;
    scanned_folders_.push_back(folder);
  }
  return kOk;
}

}  // namespace nox
