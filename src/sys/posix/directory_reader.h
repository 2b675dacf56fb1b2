// A folder's entries read straight with getdents64 from a descriptor the reader owns: the
// walk reads thousands of folders, and the C library's own directory stream costs three
// system calls more each time (a stat and two descriptor-flag calls) for nothing it needs.
#pragma once

#include <cstddef>
#include <memory>

#include "sys/posix/unique_fd.h"

namespace nox::sys::posix {

class DirectoryReader {
 public:
  // Takes `fd`, a descriptor opened with O_DIRECTORY.
  explicit DirectoryReader(int fd);

  int fd() const { return fd_.get(); }
  // The next entry's name, "." and ".." among them; null at the end of the folder or when
  // reading fails.
  const char* Next();

 private:
  static constexpr std::size_t kBufferSize = 32768;
  UniqueFd fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t at_ = 0;
};

}  // namespace nox::sys::posix
