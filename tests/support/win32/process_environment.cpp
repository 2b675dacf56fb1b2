// The prompts read the process environment block, so variables are set there.
#include "support/process_environment.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace nox::test {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  const DWORD needed = ::GetEnvironmentVariableA(name_.c_str(), nullptr, 0);
  if (needed > 0) {
    std::vector<char> old(needed);
    const DWORD length = ::GetEnvironmentVariableA(name_.c_str(), old.data(), needed);
    if (length < needed) previous_ = std::string(old.data(), length);
  }
  ::SetEnvironmentVariableA(name_.c_str(), value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  ::SetEnvironmentVariableA(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

// The Windows prompts never read the console, so there is nothing to detach.
ScopedNonTerminalInput::ScopedNonTerminalInput() = default;
ScopedNonTerminalInput::~ScopedNonTerminalInput() = default;

int ProcessThreadCount() {
  // The system's snapshot holds every thread of every process: this process's are counted.
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD own = GetCurrentProcessId();
  THREADENTRY32 thread{};
  thread.dwSize = sizeof(thread);
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    if (thread.th32OwnerProcessID == own) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

}  // namespace nox::test
