// A manual-reset event: once set it stays set, releasing every wait, until it is reset.
// Closing it releases the waits for good, which is how the scan worker is told to end.
#pragma once

#include <condition_variable>
#include <mutex>

namespace nox {

class ManualResetEvent {
 public:
  void Set();
  void Reset();
  // Blocks until the event is set; false once it has been closed, set or not.
  bool Wait();
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
  bool closed_ = false;
};

}  // namespace nox
