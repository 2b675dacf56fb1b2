// The rescue tool steps of the start-up thread: locating the installed tool, and installing it
// from the signed announcement. Its three files must each carry the release signature and the
// digest and size announced under their own key before its wizard is started; a file that does
// not verify is deleted and nothing is started. Failures are never shown.
#pragma once

#include <atomic>
#include <string>

#include "sys/status.h"
#include "update/announcement.h"

namespace nox::update {

struct RescueToolPaths {
  std::wstring security_program;  // the tool's folder + "TarnGUI.exe"
  std::wstring wizard_program;    // the tool's folder + "halcwiz.exe"
};

// Fills *paths from the tool's service entry; fails when the tool is not installed.
Status LocateRescueTool(RescueToolPaths* paths);

// The install folder: `program_files` + "\Vardenic\QELD\", each level made when missing.
// Fails, with the folder's status, when it cannot be made.
Status PrepareRescueFolder(const std::wstring& program_files, std::wstring* folder);

// Downloads the wizard and the library (two threads at once) and then the clean-up tool into
// `folder`, each as `announcement` names it ([UpDate] Exe, Dll, Cfg) and until *stop (may be
// null) becomes true, and starts the wizard hidden with "?quiet" unless a process of its name
// runs. The clean-up tool is only downloaded.
void InstallRescueTool(const Announcement& announcement, const std::wstring& folder, const std::atomic<bool>* stop);

}  // namespace nox::update
