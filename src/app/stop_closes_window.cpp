/*
 * Passes stop requests from the signal callback to the window through two fields, both guarded by
 * mutex_.
 */
#include "app/stop_closes_window.h"

#include "app/window_messages.h"

namespace nox::app {

bool StopClosesWindow::Listen() {
  return Succeeded(signals_.Start([this] {
    std::lock_guard lock(mutex_);
    requested_ = true;
    // Posting under the lock makes Detach wait until the post is done.
    if (window_ != nullptr) window_->Post(kWmClose, 0, 0);
  }));
}

void StopClosesWindow::Attach(WindowHost* window) {
  std::lock_guard lock(mutex_);
  window_ = window;
  if (requested_) window_->Post(kWmClose, 0, 0);
}

void StopClosesWindow::Detach() {
  std::lock_guard lock(mutex_);
  window_ = nullptr;
}

}  // namespace nox::app
