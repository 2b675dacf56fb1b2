// What the main window's routing needs from the window that hosts it: its message queue, its
// timer, its visibility, the end of the message loop, and its page (ui::PageHost). The Windows
// dialog, the GTK window and the headless host each provide one.
#pragma once

#include <cstdint>

#include "ui/page_host.h"

namespace nox::app {

class DialogHost : public ui::PageHost {
 public:
  // PostMessageW to the window: delivered later, on the UI thread, from any thread.
  virtual void Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
  virtual void StartTimer(std::uint32_t id, std::uint32_t interval_ms) = 0;
  virtual void StopTimer(std::uint32_t id) = 0;
  virtual void Hide() = 0;
  // Shows the window again and brings it to the front (a later start asked for it).
  virtual void Restore() = 0;
  // DestroyWindow: the routing receives WM_DESTROY before this returns.
  virtual void Destroy() = 0;
  // PostQuitMessage: the message loop ends with `exit_code` once the queue reaches it.
  virtual void Quit(int exit_code) = 0;
  // The window's native handle for the single-instance mapping; 0 without one.
  virtual std::uintptr_t NativeHandle() const = 0;
};

}  // namespace nox::app
