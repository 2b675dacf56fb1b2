// The system repair collaborator. RepairSystem runs the Delphi repair (repair/delphi_repair.cpp)
// and then the repair of the worm that names itself after the machine
// (repair/machine_named_worm.cpp). Immunisation and tree listing live in clean/immunisation.cpp.
#pragma once

#include <string>
#include <vector>

#include "sys/status.h"

namespace nox {

class ScanEngine;

class SystemRepair {
 public:
  void SetOwner(ScanEngine* owner) { owner_ = owner; }
  // The repair pass at the start of every quick scan; always kOk.
  Status RepairSystem();
  // Repairs every Delphi installation the registry lists and leaves the last one's result in
  // g_delphi_repair_status (unchanged when there is none); always kOk.
  Status RepairDelphi();
  // Ends the machine-named worm's processes and removes its files (kind 6), Startup shortcuts
  // and Run values, then immunises the paths of its files. The system32 steps and the Run
  // values need the Windows folder, the shortcuts the profile folder: each is skipped where
  // its folder is unknown (Linux without a Windows installation named). Always kOk.
  Status RepairMachineNamedWorm();

  // Makes `path` an immunisation folder (see clean/immunisation.h) and counts it with the
  // owner. kFail when it already is a folder or its "con" folder could not be made.
  Status ImmunisePath(const std::wstring& path);
  // Appends the folder itself, then every folder and file below it, to the lists: entries
  // whose path holds "con" (in any case) count as folders and are not entered, nor are links
  // and junctions. kFail, listing nothing, when `folder` is not a folder.
  Status ListTree(const std::wstring& folder, std::vector<std::wstring>* files, std::vector<std::wstring>* folders);

 private:
  ScanEngine* owner_ = nullptr;
};

}  // namespace nox
