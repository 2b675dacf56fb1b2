#include "app/headless_host.h"

#include <chrono>

#include "app/main_dialog.h"
#include "app/window_messages.h"

namespace nox::app {

HeadlessHost::~HeadlessHost() { StopTimer(timer_id_); }

int HeadlessHost::RunMessageLoop(CMainDlg& dialog) {
  dialog_ = &dialog;
  dialog.ProcessWindowMessage(kWmInitDialog, 0, 0);
  WindowMessageQueue::Message next;
  while (queue_.WaitAndTake(&next)) {
    if (!destroyed_) WindowMessageQueue::Deliver(dialog, next);
  }
  if (!destroyed_) Destroy();
  dialog_ = nullptr;
  return queue_.exit_code();
}

void HeadlessHost::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  queue_.Post(message, wparam, lparam);
}

void HeadlessHost::PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) {
  queue_.PostVolumeNotice(event, unit_mask);
}

void HeadlessHost::StartTimer(std::uint32_t id, std::uint32_t interval_ms) {
  StopTimer(timer_id_);
  {
    std::lock_guard lock(timer_mutex_);
    timer_id_ = id;
    timer_running_ = true;
  }
  timer_ = std::thread([this, id, interval_ms] { TimerLoop(id, interval_ms); });
}

void HeadlessHost::StopTimer(std::uint32_t id) {
  {
    std::lock_guard lock(timer_mutex_);
    if (id != timer_id_) return;
    timer_running_ = false;
  }
  timer_changed_.notify_all();
  if (timer_.joinable()) timer_.join();
}

void HeadlessHost::TimerLoop(std::uint32_t id, std::uint32_t interval_ms) {
  std::unique_lock lock(timer_mutex_);
  while (!timer_changed_.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return !timer_running_; })) {
    queue_.PostTick(id);
  }
}

void HeadlessHost::Destroy() {
  if (destroyed_ || !dialog_) return;
  dialog_->ProcessWindowMessage(kWmDestroy, 0, 0);
  destroyed_ = true;
}

void HeadlessHost::Quit(int exit_code) { queue_.Quit(exit_code); }

}  // namespace nox::app
