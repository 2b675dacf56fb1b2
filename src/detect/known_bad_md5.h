// The short list of known-bad MD5 fingerprints built into the program: worm files that the
// CRC-32 signature set does not catch. The file check consults it for every file it reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nox {

class KnownBadMd5List {
 public:
  // Holds the built-in values.
  KnownBadMd5List();

  // True when `md5` (32 hexadecimal characters) is in the list, compared without regard to case.
  bool IsKnownBadMd5(std::wstring_view md5) const;
  // Adds one more value for the rest of the run; how tests reach the MD5 branch of the check
  // with a file of their own, since no file can be made to match the built-in values.
  void Add(std::wstring_view md5);

 private:
  std::vector<std::wstring> values_;
};

}  // namespace nox
