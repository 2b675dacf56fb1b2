// The system repair collaborator. RepairSystem is still a substitute, until the repair change
// replaces it: it finds nothing to repair. Immunisation and tree listing are real; they live
// in clean/immunisation.cpp.
#pragma once

#include <string>
#include <vector>

#include "sys/status.h"

namespace nox {

class ScanEngine;

class SystemRepair {
 public:
  void SetOwner(ScanEngine* owner) { owner_ = owner; }
  Status RepairSystem() { return kOk; }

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
