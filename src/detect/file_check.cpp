// CheckFile: the one test every walker ends in. The whole file is read once into memory (also
// when it is held open without sharing) and run through the tests in a fixed order, cheapest
// first: CRC-32 set, built-in MD5 list, then for executables the Induc test and last the costly
// folder-icon comparison. A threat is backed up and deleted now or at the next start.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "detect/file_scanner.h"
#include "detect/fingerprints.h"
#include "detect/pe_in_memory.h"
#include "detect/vendor_path.h"
#include "fs/raw_file_reader.h"
#include "log/logger.h"
#include "repair/boot_delete.h"
#include "repair/induc_detection.h"
#include "repair/process_termination.h"
#include "scan/scan_engine.h"
#include "scan/scan_flags.h"
#include "scan/threat_kind.h"

namespace nox {
namespace {

// The size window of the check: smaller files hold no worm worth the read, larger ones would
// make every walk slow; neither is counted as scanned.
constexpr std::uint64_t kSmallestChecked = 0x401;
constexpr std::uint64_t kLargestChecked = 0x2FFFFF;

// The MD5 text of `content` (empty when it cannot be computed) and its CRC-32.
std::wstring FingerprintsOfContent(std::span<const std::uint8_t> content, std::uint32_t* crc) {
  const wchar_t* text = nullptr;
  if (!Md5TextAndCrc32OfBuffer(content.data(), static_cast<std::uint32_t>(content.size()), &text, crc,
                               kFingerprintLimit, 0)) {
    return {};
  }
  return text;
}

}  // namespace

void FileScanner::CheckFile(const std::wstring& path) {
  heuristic_match_ = false;
  std::span<const std::uint8_t> content;
  {
    // The file is closed again before anything may delete it.
    RawFileReader reader;
    if (reader.Open(path) == ReadMode::kUnreadable) return;
    if (reader.size() < kSmallestChecked || reader.size() > kLargestChecked) return;
    if (content_buffer_ == nullptr) content_buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kLargestChecked);
    const std::span<std::uint8_t> buffer(content_buffer_.get(), static_cast<std::size_t>(reader.size()));
    if (!reader.ReadAll(buffer)) return;
    content = buffer;
  }
  owner_->IncScanned();

  std::uint32_t crc = 0;
  std::wstring md5 = FingerprintsOfContent(content, &crc);
  std::optional<ThreatKind> kind;
  if (ContainsCrc(crc)) {
    if (!md5.empty()) kind = kKindCrc;
  } else if (!md5.empty() && md5_list_.IsKnownBadMd5(md5)) {
    kind = kKindMd5;
  }
  const bool executable = IsPeInMemory(content);
  if (!kind && executable && IsInducInfected(content)) {
    g_delphi_repair_status = DelphiRepairStatus::kInducRemoved;
    kind = kKindInduc;
  }
  if (kind) {
    RemoveThreat(path, *kind, executable, md5, crc);
    return;
  }
  if (!executable) return;

  IconCheck(icons_, path, content, heuristic_match_);
  if (!heuristic_match_) return;
  // A heuristic finding is logged with the file's own MD5, and removed even in a read-only
  // scan and inside the maker's folders: nothing it could hit is meant to wear a folder icon.
  const wchar_t* file_md5 = nullptr;
  if (Md5TextOfFile(path.c_str(), &file_md5, kFingerprintLimit, 0) == 0) md5 = file_md5;
  owner_->IncHeuristic();
  owner_->IncFound();
  Remove(path, kKindFolderIcon, md5, crc, true);
}

void FileScanner::RemoveThreat(const std::wstring& path, ThreatKind kind, bool executable, const std::wstring& md5,
                               std::uint32_t crc) {
  owner_->IncFound();
  // A running worm would keep its file locked and write it back.
  if (executable) KillProcessByPath(path);
  if (g_read_only_scan) return;
  Remove(path, kind, md5, crc, !IsVendorPath(path));
}

void FileScanner::Remove(const std::wstring& path, ThreatKind kind, const std::wstring& md5, std::uint32_t crc,
                         bool logged) {
  // A file found by its name or form may be a user's own: it goes only when a backup can
  // bring it back. A signature match goes either way.
  const BackupRule rule = IsSignatureKind(kind) ? BackupRule::kWanted : BackupRule::kRequired;
  const RemovalOutcome outcome = RemoveNowOrAtReboot(path, rule);
  if (outcome.result == RemovalOutcome::kKept || outcome.result == RemovalOutcome::kRefused) {
    owner_->RecordRemoval({path, kind, false, md5, crc, true, {}});
    return;
  }
  const bool deleted = outcome.result == RemovalOutcome::kGone;
  if (logged) {
    ProcessLog().LogRemoval(md5.c_str(), crc, path.c_str(), deleted ? kRemovalDeleted : kRemovalDeferred, kind);
  }
  if (deleted) {
    owner_->IncDeleted();
  } else {
    owner_->IncDeferred();
  }
  owner_->RecordRemoval({path, kind, !deleted, md5, crc, false, outcome.backup});
}

}  // namespace nox
