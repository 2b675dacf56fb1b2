// The fault seam's bookkeeping; shared by both halves of the platform layer.
#include "sys/fault.h"

#include <array>
#include <atomic>
#include <mutex>

#include "sys/last_error.h"

namespace nox::sys {
namespace {

struct Arming {
  int countdown = 0;  // calls left before the failing one; 0 = not armed
  bool always = false;
  bool tripped = false;
  std::uint32_t error = 0;
};

std::mutex g_mutex;
std::array<Arming, static_cast<int>(FaultOp::kCount)> g_armings;
std::atomic<bool> g_any_armed{false};

}  // namespace

void ArmFault(FaultOp op, int nth, bool always, std::uint32_t error) {
  std::lock_guard lock(g_mutex);
  g_armings[static_cast<int>(op)] = Arming{nth < 1 ? 1 : nth, always, false, error};
  g_any_armed.store(true, std::memory_order_release);
}

void DisarmFaults() {
  std::lock_guard lock(g_mutex);
  g_armings.fill(Arming{});
  g_any_armed.store(false, std::memory_order_release);
}

bool CheckFault(FaultOp op) {
  if (!g_any_armed.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(g_mutex);
  Arming& a = g_armings[static_cast<int>(op)];
  if (a.tripped) {
    if (!a.always) return false;
  } else {
    if (a.countdown == 0) return false;
    if (--a.countdown > 0) return false;
    a.tripped = true;
  }
  SetLastError(a.error);
  return true;
}

}  // namespace nox::sys
