// The removal of a folder a tree removal emptied. Folders are removed through the platform
// layer only: a command line built from names found on a drive would let those names change
// what it does.
#pragma once

#include <string>

namespace nox {

// Removes the listed folder `listed`; never a drive root. A folder that still holds entries
// (a "con" folder, which the listing does not enter) loses its whole content first, as
// "rd /s /q" would have done; links below it are removed as links and never entered.
void RemoveListedFolder(const std::wstring& listed);

}  // namespace nox
