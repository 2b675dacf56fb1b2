#include "update/rescue_install.h"

#include <thread>

#include "removal/process_termination.h"
#include "repair/rescue_tool.h"
#include "sys/files.h"
#include "sys/path_rules.h"
#include "sys/program_start.h"
#include "sys/runnable_file.h"
#include "update/signed_download.h"

namespace nox::update {

Status LocateRescueTool(RescueToolPaths* paths) {
  std::wstring folder;
  if (const Status found = FindRescueToolFolder(&folder); Failed(found)) return found;
  paths->security_program = JoinPath(folder, kRescueSecurityProgram);
  paths->wizard_program = JoinPath(folder, kRescueWizardProgram);
  return kOk;
}

Status PrepareRescueFolder(const std::wstring& program_files, std::wstring* folder) {
  std::wstring path = program_files;
  for (const wchar_t* level : {L"Vardenic", L"QELD"}) {
    path = JoinPath(path, level);
    if (const Status made = sys::MakeDirectory(path); Failed(made) && !sys::IsDirectoryPath(path)) return made;
  }
  *folder = path + L"\\";
  return kOk;
}

void InstallRescueTool(const Announcement& announcement, const std::wstring& folder, const std::atomic<bool>* stop) {
  const std::wstring wizard = folder + kRescueInstallFiles[0];
  const std::wstring library = folder + kRescueInstallFiles[1];
  const std::wstring cleanup = folder + kRescueInstallFiles[2];
  bool wizard_ok = false;
  bool library_ok = false;
  std::thread wizard_download(
      [&] { wizard_ok = Succeeded(DownloadSignedFile(announcement.rescue_files[0], wizard, stop)); });
  std::thread library_download(
      [&] { library_ok = Succeeded(DownloadSignedFile(announcement.rescue_files[1], library, stop)); });
  wizard_download.join();
  library_download.join();
  // All three files verify before anything of the tool runs.
  if (!wizard_ok || !library_ok || Failed(DownloadSignedFile(announcement.rescue_files[2], cleanup, stop))) return;
  if (FindProcessByName(kRescueWizardProgram) != 0 || Failed(sys::MakeRunnable(wizard))) return;
  static_cast<void>(sys::StartProgram(wizard, {kRescueWizardParameters}, false));
}

}  // namespace nox::update
