// The object-manager path under which a listed file is opened. A path that starts with
// "\??\", "\GLOBAL??\" or "\SystemRoot" is one already and is used unchanged; any other (the
// program writes drive paths such as C:\dir\file.exe) gets "\??\" put in front. A listed path
// is untrusted: only a drive ("\??\C:\...") or the Windows folder ("\SystemRoot\...") is
// accepted as its start, and every component after it must be a plain name, so that a path
// never climbs out of the folder it names.
#pragma once

#include <cstddef>

#include "driver/kernel_services.h"

namespace nox::driver {

class ObjectPath {
 public:
  // The path's buffer: 1,024 bytes, terminator included.
  static constexpr std::size_t kCapacity = 512;

  enum class Root { kDrive, kSystemRoot };

  // Builds the object path of `listed` (zero-terminated). kStatusObjectNameInvalid when it is
  // too long, starts elsewhere, or holds an empty, "." or ".." component or a '/'.
  static NtStatus Build(const char16_t* listed, ObjectPath* out);

  const char16_t* text() const { return text_; }
  std::size_t length() const { return length_; }
  Root root() const { return root_; }
  // Characters of the root, separator included: "\??\C:\" or "\SystemRoot\" as spelt.
  std::size_t root_length() const { return root_length_; }
  // The drive letter of a kDrive path, upper case.
  char16_t drive() const { return drive_; }

 private:
  char16_t text_[kCapacity] = {};
  std::size_t length_ = 0;
  std::size_t root_length_ = 0;
  Root root_ = Root::kDrive;
  char16_t drive_ = 0;
};

}  // namespace nox::driver
