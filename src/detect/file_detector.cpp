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

ContentFindings FileDetector::ExamineContent(std::wstring_view path, std::span<const std::uint8_t> content) const {
  ContentFindings findings;
  findings.induc = IsInducInfected(content);
  // The folder-icon comparison decides only where the Induc test did not.
  if (!findings.induc) static_cast<void>(IconCheck(icons_, path, content, findings.folder_icon));  // always kOk
  return findings;
}

std::optional<ThreatKind> FileDetector::Verdict(const Fingerprints& prints, bool executable,
                                                const ContentFindings& findings) const {
  if (ContainsCrc(prints.crc32)) {
    if (!prints.md5.empty()) return kKindCrc;
  } else if (!prints.md5.empty() && md5_list_.IsKnownBadMd5(prints.md5)) {
    return kKindMd5;
  }
  if (!executable) return std::nullopt;
  if (findings.induc) return kKindInduc;
  if (findings.folder_icon) return kKindFolderIcon;
  return std::nullopt;
}

}  // namespace nox
