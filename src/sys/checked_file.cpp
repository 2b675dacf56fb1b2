// The parts of CheckedFile that are the same on both platforms: ownership of what it holds.
#include "sys/checked_file.h"

#include <utility>

namespace nox::sys {

CheckedFile::~CheckedFile() { Close(); }

CheckedFile::CheckedFile(CheckedFile&& other) noexcept
    : folder_(std::exchange(other.folder_, kInvalid)),
      name_(std::move(other.name_)),
      file_(std::exchange(other.file_, kInvalid)) {}

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  if (this != &other) {
    Close();
    folder_ = std::exchange(other.folder_, kInvalid);
    file_ = std::exchange(other.file_, kInvalid);
    name_ = std::move(other.name_);
  }
  return *this;
}

}  // namespace nox::sys
