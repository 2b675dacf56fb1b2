#include "detect/file_scanner.h"

#include <algorithm>

#include "detect/signature_resources.h"
#include "sys/resources.h"

namespace nox {

Status FileScanner::Load(ScanEngine* owner) {
  // The owner first: without its resource the scanner still checks files, with an empty set.
  owner_ = owner;
  const std::span<const std::uint8_t> resource =
      sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kCrcSetResourceId);
  if (resource.empty()) return kFail;
  return LoadSignatures(resource, &crc_set_);
}

bool FileScanner::ContainsCrc(std::uint32_t crc) const { return nox::ContainsCrc(crc_set_, crc); }

void FileScanner::AddCrc(std::uint32_t crc) {
  const auto at = std::lower_bound(crc_set_.begin(), crc_set_.end(), crc);
  if (at == crc_set_.end() || *at != crc) crc_set_.insert(at, crc);
}

}  // namespace nox
