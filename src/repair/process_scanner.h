// The process scan: the image file of every running process, and the folder that holds it,
// go through the file check, since a running worm keeps its file locked and leaves its other
// files beside it. The folder sweep (folder_sweep.cpp) checks a folder two levels deep.
#pragma once

#include <string>
#include <vector>

#include "clean/file_check.h"
#include "removal/scan_context.h"
#include "sys/status.h"

namespace nox {

class ProcessScanner {
 public:
  ProcessScanner(ScanContext& context, FileCheck& file_check) : context_(context), file_check_(file_check) {}

  // Checks each process's image and sweeps its folder, each folder once per call. Processes
  // that cannot be opened, and images outside every listed drive (the Linux system's own
  // programs), are skipped. kFail when the processes cannot be listed; the failing sweep's
  // status when a stop request ends the scan; kOk otherwise.
  Status ScanProcesses();

  // Checks the files of `folder` and of each of its immediate subfolders, except the
  // program's own backup folder; links are neither entered nor checked. A backslash is
  // appended to `folder` unless it ends in one. kOk when the folder was listed to its end;
  // kFail when it cannot be listed; when a stop request or a listing error ends it, the
  // status of the last subfolder handled (kFail before the first).
  Status SweepFolder(std::wstring* folder);
  // Checks the files directly inside `folder`, appending a backslash to it as SweepFolder
  // does. kOk when the folder was listed to its end; kFail otherwise, also on a stop request.
  Status CheckFilesInFolder(std::wstring* folder);

 private:
  ScanContext& context_;
  FileCheck& file_check_;
  // The folders swept during the current ScanProcesses call, each with a trailing backslash.
  std::vector<std::wstring> scanned_folders_;
};

}  // namespace nox
