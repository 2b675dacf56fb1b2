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
void RunRescueToolStep(const std::wstring& config_path) {
  update::RescueToolPaths paths;
  if (update::LocateRescueTool(&paths)) {
    if (sys::PathExists(paths.wizard_program)) static_cast<void>(sys::StartProgram(paths.wizard_program, {kRescueWizardParameters}, false));
    return;
  }
  std::wstring program_files;
  std::wstring folder;
  if (Failed(sys::GetSpecialFolder(sys::SpecialFolder::kProgramFiles, &program_files)) ||
      !update::PrepareRescueFolder(program_files, &folder)) {
    return;
  }
  g_state.rescue_install_notice.Raise();
  update::InstallRescueTool(config_path, folder);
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
  if (Failed(update::ConfigurationPath(&config_path)) ||
      update::DownloadConfiguration(update::ConfigurationAddress(), config_path) == 0) {
    return;
  }
  g_state.os_class = sys::GetOsClass();
  if (shared.stop) return;
  if (g_state.os_class == 1) RunRescueToolStep(config_path);
  std::wstring program_path;
  if (shared.stop || Failed(sys::GetProgramPath(&program_path))) return;
  update::CheckVersionAndUpdate(config_path, program_path, kProgramBuild, &g_state.update_state);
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
