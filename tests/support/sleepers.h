// Copies of the sleeper, a small program of ours that only waits, started under names and from
// folders a test chooses, and ended again when the test is over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace nox::test {

// Polls `done` for up to a minute: processes start and end on their own schedule, and no
// speed is measured.
template <typename Predicate>
bool WaitFor(Predicate done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    sys::SleepMilliseconds(100);
  }
  return done();
}

class Sleepers {
 public:
  Sleepers() = default;
  Sleepers(const Sleepers&) = delete;
  Sleepers& operator=(const Sleepers&) = delete;
  ~Sleepers() { EndAll(); }

  // Copies the sleeper to `path`, with `tail` appended to its file (programs of both platforms
  // ignore what follows their image), and starts it: its process id once it runs, else 0.
  std::uint32_t Start(const std::wstring& path, const std::string& tail = {});
  // Ends every copy still running, so that their folders can go.
  void EndAll();

 private:
  std::vector<std::wstring> started_;
};

}  // namespace nox::test
