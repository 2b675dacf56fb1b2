// Answers around a download's size limit, for the tests of both downloaders: bodies of exactly
// the limit, one byte past it, and bodies that never end, in each framing a server may use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace nox::test {

struct BodyAroundLimit {
  const char* name;
  std::string head;     // the whole answer, unless `endless` is set
  std::string endless;  // a piece sent again and again after `head`
  bool accepted;        // the body is within the limit and must arrive whole
  std::string body;     // what an accepted download saves
};

std::vector<BodyAroundLimit> BodiesAroundLimit(std::uint64_t max_bytes);

// Has `server` answer `path` with `answer`.
void ServeBodyAroundLimit(LoopbackServer& server, const std::string& path, const BodyAroundLimit& answer);

}  // namespace nox::test
