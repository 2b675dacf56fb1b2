// One running instance per user session. The first start claims the instance and later
// publishes its window; a later start finds it, asks it to restore its window (unless the
// later start is silent) and ends. Windows: a 4-byte named mapping holding the window handle
// and a named restore event. Linux: a lock file and a Unix socket in $XDG_RUNTIME_DIR.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sys/status.h"

namespace nox::sys {

inline constexpr wchar_t kInstanceMappingName[] = L"ca66479c-2c3d-4567-992c-0d03a37a22b7";
inline constexpr wchar_t kRestoreEventName[] = L"zusbcleaner_restore_event";

class SingleInstance {
 public:
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this process is to run: it is the first instance, or the running one cannot be
  // reached. False when another instance runs; unless `silent`, that instance has then been
  // asked to restore its window.
  bool Claim(bool silent);

  // Makes the running window reachable by later starts. `window` is the native window handle
  // (0 for a host without one); `on_restore` runs, on a thread of the layer's choosing, when a
  // later start asks for the window. The Windows build delivers that request to the window
  // itself (SC_RESTORE) and never calls `on_restore`.
  void PublishWindow(std::uintptr_t window, std::function<void()> on_restore);

  // The restore event: created by the running instance when it closes, set by a later start.
  // Waits up to `timeout_ms`; true when a later start asked for the window in the meantime.
  bool WaitForRestoreRequest(std::uint32_t timeout_ms);
  void ResetRestoreRequest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nox::sys
