#include "app/startup_task.h"

#include <chrono>

#include "app/process_state.h"
#include "sys/clock.h"
#include "repair/rescue_tool.h"
#include "sys/files.h"
#include "sys/os_class.h"
#include "sys/program_start.h"
#include "sys/special_folders.h"
#include "sys/system_paths.h"
#include "update/rescue_install.h"
#include "update/self_update.h"
#include "update/update_config.h"

namespace nox::app {
namespace {
constexpr std::uint32_t kStopWaitMs = 5000;
constexpr std::uint32_t kStopPollMs = 20;

// The rescue tool, on Windows XP only: its wizard when the tool is installed, else its
// installation.
void RunRescueToolStep(const update::Announcement& announcement, const std::atomic<bool>* stop) {
  update::RescueToolPaths paths;
  if (Succeeded(update::LocateRescueTool(&paths))) {
    if (sys::PathExists(paths.wizard_program)) static_cast<void>(sys::StartProgram(paths.wizard_program, {kRescueWizardParameters}, false));
    return;
  }
  std::wstring program_files;
  std::wstring folder;
  if (Failed(sys::GetSpecialFolder(sys::SpecialFolder::kProgramFiles, &program_files)) ||
      Failed(update::PrepareRescueFolder(program_files, &folder))) {
    return;
  }
  g_state.rescue_install_notice.Raise();
  update::InstallRescueTool(announcement, folder, stop);
}

}  // namespace

void StartupTask::StartStartupThread() {
  if (thread_.joinable()) return;
  shared_ = std::make_shared<Shared>();
  thread_ = std::thread([shared = shared_] {
    Run(*shared);
    shared->done = true;
  });
}

void StartupTask::Run(Shared& shared) {
  if (shared.stop) return;
  std::wstring config_path;
  std::wstring program_path;
  // Without either there is nothing to check; the page says so rather than "checking" for ever.
  if (Failed(update::ConfigurationPath(&config_path)) || Failed(sys::GetProgramPath(&program_path))) {
    g_state.update_state = update::kUpdateDownloadFailed;
    return;
  }
  update::Announcement announcement;
  if (Failed(update::FetchAnnouncement(update::ConfigurationAddress(), config_path, &shared.stop,
                                       &g_state.update_state, &announcement))) {
    return;
  }
  g_state.os_class = sys::GetOsClass();
  if (shared.stop) return;
  if (g_state.os_class == 1) RunRescueToolStep(announcement, &shared.stop);
  if (shared.stop) return;
  update::CheckVersionAndUpdate(announcement, program_path, kProgramBuild, &g_state.update_state, &shared.stop);
}

void StartupTask::StopStartupThread() {
  if (!thread_.joinable()) return;
  shared_->stop = true;
  for (std::uint32_t waited = 0; !shared_->done && waited < kStopWaitMs; waited += kStopPollMs) {
    sys::SleepMilliseconds(kStopPollMs);
  }
  // The thread holds its own reference to the shared flags, so leaving it is safe.
  if (shared_->done) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

}  // namespace nox::app
