// Process-wide settings that a test changes for its own duration and then restores:
// environment variables, and whether standard input is a terminal; and the threads the
// process runs, as the system counts them.
#pragma once

#include <optional>
#include <string>

namespace nox::test {

class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Standard input reads from an empty source, so that prompts never wait for a person at the
// terminal that runs the tests.
class ScopedNonTerminalInput {
 public:
  ScopedNonTerminalInput();
  ~ScopedNonTerminalInput();
  ScopedNonTerminalInput(const ScopedNonTerminalInput&) = delete;
  ScopedNonTerminalInput& operator=(const ScopedNonTerminalInput&) = delete;

 private:
  int saved_ = -1;
};

// The threads of this process now, the calling one included; -1 when they cannot be counted.
int ProcessThreadCount();

}  // namespace nox::test
