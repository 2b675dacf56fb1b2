// Listing a folder with everything below it, for its removal: the immunisation's "con" folder
// and links are listed as they stand, never entered.
#pragma once

#include <string>
#include <vector>

#include "sys/status.h"

namespace nox {

// Appends the folder itself, then every folder and file below it, to the lists: entries
// whose path holds "con" (in any case) count as folders and are not entered, nor are links
// and junctions. kFail, listing nothing, when `folder` is not a folder.
Status ListTree(const std::wstring& folder, std::vector<std::wstring>* files, std::vector<std::wstring>* folders);

}  // namespace nox
