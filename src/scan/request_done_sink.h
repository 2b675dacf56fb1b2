// Where the end of each scan request goes. The controller knows no window handles: the window
// hosts implement this and turn the call into a command on their own message queue.
#pragma once

#include <cstdint>

namespace nox {

class RequestDoneSink {
 public:
  // Called on the scan worker thread; must only queue the command for the window's thread.
  virtual void PostCommand(std::uint32_t command_id) = 0;

 protected:
  ~RequestDoneSink() = default;
};

}  // namespace nox
