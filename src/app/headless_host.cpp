#include "app/headless_host.h"

#include <chrono>

#include "app/main_dialog.h"
#include "app/window_messages.h"

namespace nox::app {

HeadlessHost::~HeadlessHost() { StopTimer(timer_id_); }

int HeadlessHost::RunMessageLoop(CMainDlg& dialog) {
  dialog_ = &dialog;
  dialog.ProcessWindowMessage(kWmInitDialog, 0, 0);
  for (;;) {
    Message next;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      // WM_QUIT is taken only once the messages posted before it have been delivered.
      if (queue_.empty()) break;
      next = queue_.front();
      queue_.pop_front();
    }
    if (next.has_volume) next.lparam = reinterpret_cast<std::intptr_t>(&next.volume);
    if (!destroyed_) dialog.ProcessWindowMessage(next.message, next.wparam, next.lparam);
  }
  if (!destroyed_) Destroy();
  dialog_ = nullptr;
  return exit_code_;
}

void HeadlessHost::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    queue_.push_back({message, wparam, lparam, false, {}});
  }
  changed_.notify_all();
}

void HeadlessHost::PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask) {
  Message notice{kWmDeviceChange, event, 0, true, {}};
  notice.volume.unit_mask = unit_mask;
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    queue_.push_back(notice);
  }
  changed_.notify_all();
}

void HeadlessHost::StartTimer(std::uint32_t id, std::uint32_t interval_ms) {
  StopTimer(timer_id_);
  {
    std::lock_guard lock(mutex_);
    timer_id_ = id;
    timer_running_ = true;
  }
  timer_ = std::thread([this, id, interval_ms] { TimerLoop(id, interval_ms); });
}

void HeadlessHost::StopTimer(std::uint32_t id) {
  {
    std::lock_guard lock(mutex_);
    if (id != timer_id_) return;
    timer_running_ = false;
  }
  changed_.notify_all();
  if (timer_.joinable()) timer_.join();
}

void HeadlessHost::TimerLoop(std::uint32_t id, std::uint32_t interval_ms) {
  std::unique_lock lock(mutex_);
  while (timer_running_) {
    if (changed_.wait_for(lock, std::chrono::milliseconds(interval_ms), [this] { return !timer_running_; })) break;
    // Like WM_TIMER, a tick is not queued twice.
    bool pending = false;
    for (const Message& m : queue_) pending |= (m.message == kWmTimer && m.wparam == id);
    if (!pending && !quit_) queue_.push_back({kWmTimer, id, 0, false, {}});
    lock.unlock();
    changed_.notify_all();
    lock.lock();
  }
}

void HeadlessHost::Destroy() {
  if (destroyed_ || !dialog_) return;
  dialog_->ProcessWindowMessage(kWmDestroy, 0, 0);
  destroyed_ = true;
}

void HeadlessHost::Quit(int exit_code) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    quit_ = true;
    exit_code_ = exit_code;
  }
  changed_.notify_all();
}

}  // namespace nox::app
