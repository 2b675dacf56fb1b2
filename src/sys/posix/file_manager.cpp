// On Linux the desktop's handler for a folder is its file manager: the drive's host folder
// goes to xdg-open, spawned without a shell (a desktop without xdg-open fails the call).
#include "sys/file_manager.h"

#include "sys/program_start.h"

namespace nox::sys {

Status OpenFolderInFileManager(const std::wstring& root) { return OpenWithDesktop(root); }

}  // namespace nox::sys
