#include "app/startup_task.h"

#include <chrono>

#include "app/process_state.h"
#include "sys/clock.h"
#include "sys/os_class.h"
#include "sys/system_paths.h"
#include "update/self_update.h"
#include "update/update_config.h"

namespace nox::app {
namespace {
constexpr std::uint32_t kStopWaitMs = 5000;
constexpr std::uint32_t kStopPollMs = 20;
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
