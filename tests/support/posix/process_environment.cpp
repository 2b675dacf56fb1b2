#include "support/process_environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace nox::test {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) previous_ = old;
  setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedNonTerminalInput::ScopedNonTerminalInput() {
  const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_input < 0) return;
  saved_ = dup(STDIN_FILENO);
  dup2(null_input, STDIN_FILENO);
  close(null_input);
}

ScopedNonTerminalInput::~ScopedNonTerminalInput() {
  if (saved_ < 0) return;
  dup2(saved_, STDIN_FILENO);
  close(saved_);
}

int ProcessThreadCount() {
  // Each thread is one entry of the process's task folder.
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

}  // namespace nox::test
