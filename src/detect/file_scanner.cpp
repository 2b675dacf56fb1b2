#include "detect/file_scanner.h"

#include <algorithm>

namespace nox {

bool FileScanner::ContainsCrc(std::uint32_t crc) const {
  return std::binary_search(crc_set_.begin(), crc_set_.end(), crc);
}

void FileScanner::AddCrc(std::uint32_t crc) {
  const auto at = std::lower_bound(crc_set_.begin(), crc_set_.end(), crc);
  if (at == crc_set_.end() || *at != crc) crc_set_.insert(at, crc);
}

}  // namespace nox
