/*
 * Serves names straight out of a buffered batch of getdents64 records, so a returned name holds
 * only until the next call, which may refill the buffer.
 */
#include "sys/posix/directory_reader.h"

#include <dirent.h>

#include <cerrno>

namespace nox::sys::posix {

DirectoryReader::DirectoryReader(int fd) : fd_(fd), buffer_(new char[kBufferSize]) {}

const char* DirectoryReader::Next() {
  if (at_ == used_) {
    ssize_t got;
    do {
      got = getdents64(fd_.get(), buffer_.get(), kBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return nullptr;
    used_ = static_cast<std::size_t>(got);
    at_ = 0;
  }
  const auto* entry = reinterpret_cast<const dirent64*>(buffer_.get() + at_);
  // Records vary in length, so d_reclen gives the step to the next.
  at_ += entry->d_reclen;
  return entry->d_name;
}

}  // namespace nox::sys::posix
