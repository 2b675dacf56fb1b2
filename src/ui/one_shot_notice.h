// A notice the page receives once: raised by any thread, taken by the next timer tick. Raised
// twice before a tick, it is still sent once.
#pragma once

#include <atomic>

namespace nox::ui {

class OneShotNotice {
 public:
  void Raise() { raised_ = true; }
  // True once per raise; clears the notice.
  bool Take() { return raised_.exchange(false); }

 private:
  std::atomic<bool> raised_{false};
};

}  // namespace nox::ui
