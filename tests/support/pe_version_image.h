// A minimal PE32 image whose only content is a version resource of a chosen file version, for
// tests of version reading and driver installation; offsets of its resource directories are
// given so that tests can corrupt them on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nox::test {

struct PeVersionImage {
  std::vector<std::uint8_t> bytes;
  // File offsets of the section header, the resource area and the one entry of each
  // directory level.
  std::size_t section_header = 0;
  std::size_t resource_offset = 0;
  std::size_t type_entry = 0;
  std::size_t name_entry = 0;
  std::size_t language_entry = 0;
  std::size_t data_entry = 0;
  std::size_t version_info = 0;
};

// `version`: dwFileVersionMS in the high half, dwFileVersionLS in the low half.
PeVersionImage BuildPeVersionImage(std::uint64_t version);

// Writes the bytes to `path`; false on failure.
bool WriteBytesFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

}  // namespace nox::test
