#include "scan/scan_controller.h"

#include <chrono>
#include <utility>

namespace nox {
namespace {

// Long enough for a removal in progress to reach its next stop check; a portable thread
// cannot be killed, so a worker stuck beyond this is left behind as the process exits.
constexpr std::chrono::seconds kWorkerEndLimit{5};

}  // namespace

ScanController::ScanController(ChangeMode mode, std::shared_ptr<ZLogger> log)
    : engine_(std::make_shared<ScanEngine>(mode, std::move(log))) {}

ScanController::~ScanController() { static_cast<void>(Shutdown()); }

Status ScanController::Init(RequestDoneSink* window) {
  if (initialised_) return kFail;
  initialised_ = true;
  const Status prepared = engine_->Prepare(window);
  if (Failed(prepared)) return prepared;
  // The worker holds the engine too, so that the engine outlives a worker left detached.
  worker_ = std::thread([engine = engine_] { engine->RunWorker(); });
  return kOk;
}

Status ScanController::Shutdown() {
  engine_->ForgetWindow();
  initialised_ = false;
  if (!worker_.joinable()) return kOk;
  engine_->StopWorker();
  if (engine_->WaitForWorkerEnd(kWorkerEndLimit)) {
    worker_.join();
    return kOk;
  }
  worker_.detach();
  return kFalse;
}

}  // namespace nox
