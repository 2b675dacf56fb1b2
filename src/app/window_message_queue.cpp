#include "app/window_message_queue.h"

namespace nox::app {

bool WindowMessageQueue::Push(const Message& message, bool* was_empty) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return false;
    if (was_empty != nullptr) *was_empty = queue_.empty();
    queue_.push_back(message);
  }
  changed_.notify_all();
  return true;
}

bool WindowMessageQueue::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam, bool* was_empty) {
  return Push({message, wparam, lparam, false, {}}, was_empty);
}

bool WindowMessageQueue::PostVolumeNotice(std::uintptr_t event, std::uint32_t unit_mask, bool* was_empty) {
  Message notice{kWmDeviceChange, event, 0, true, {}};
  notice.volume.unit_mask = unit_mask;
  return Push(notice, was_empty);
}

bool WindowMessageQueue::PostTick(std::uint32_t id, bool* was_empty) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return false;
    for (const Message& m : queue_) {
      if (m.message == kWmTimer && m.wparam == id) return false;
    }
    if (was_empty != nullptr) *was_empty = queue_.empty();
    queue_.push_back({kWmTimer, id, 0, false, {}});
  }
  changed_.notify_all();
  return true;
}

bool WindowMessageQueue::Quit(int exit_code) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return false;
    quit_ = true;
    exit_code_ = exit_code;
  }
  changed_.notify_all();
  return true;
}

bool WindowMessageQueue::Take(Message* next) {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  *next = queue_.front();
  queue_.pop_front();
  return true;
}

bool WindowMessageQueue::WaitAndTake(Message* next) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
  if (queue_.empty()) return false;
  *next = queue_.front();
  queue_.pop_front();
  return true;
}

bool WindowMessageQueue::Ended() {
  std::lock_guard lock(mutex_);
  return quit_ && queue_.empty();
}

int WindowMessageQueue::exit_code() {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

}  // namespace nox::app
