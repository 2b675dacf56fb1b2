#include "detect/file_detector.h"

#include <algorithm>

#include "detect/induc_detection.h"
#include "detect/signature_resources.h"
#include "sys/resources.h"

namespace nox {

Status FileDetector::Load() {
  // Without its resource the detector still examines files, with an empty set.
  const std::span<const std::uint8_t> resource =
      sys::FindResourceBytes(sys::NamedResourceType(kSignatureResourceType), kCrcSetResourceId);
  if (resource.empty()) return kFail;
  return LoadSignatures(resource, &crc_set_);
}

bool FileDetector::ContainsCrc(std::uint32_t crc) const { return nox::ContainsCrc(crc_set_, crc); }

void FileDetector::AddCrc(std::uint32_t crc) {
  const auto at = std::lower_bound(crc_set_.begin(), crc_set_.end(), crc);
  if (at == crc_set_.end() || *at != crc) crc_set_.insert(at, crc);
}

std::optional<ThreatKind> FileDetector::Examine(std::wstring_view path, std::span<const std::uint8_t> content,
                                                const Fingerprints& prints, bool executable) const {
  if (ContainsCrc(prints.crc32)) {
    if (!prints.md5.empty()) return kKindCrc;
  } else if (!prints.md5.empty() && md5_list_.IsKnownBadMd5(prints.md5)) {
    return kKindMd5;
  }
  if (!executable) return std::nullopt;
  if (IsInducInfected(content)) return kKindInduc;
  bool heuristic_match = false;
  // An icon that cannot be read is no match, which heuristic_match already says.
  static_cast<void>(IconCheck(icons_, path, content, heuristic_match));
  if (heuristic_match) return kKindFolderIcon;
  return std::nullopt;
}

}  // namespace nox
