// The file check. A threat is backed up and deleted now or at the next start by the removal,
// which also decides what a read-only scan leaves in place.
#include "clean/file_check.h"

#include <optional>
#include <span>

#include "detect/fingerprints.h"
#include "detect/pe_in_memory.h"
#include "fs/raw_file_reader.h"

namespace nox {
namespace {

// The size window of the check: smaller files hold no worm worth the read, larger ones would
// make every walk slow; neither is counted as scanned.
constexpr std::uint64_t kSmallestChecked = 0x401;
constexpr std::uint64_t kLargestChecked = 0x2FFFFF;

}  // namespace

void FileCheck::CheckFile(const std::wstring& path) {
  // A file a dry run has planned to remove is gone for the rest of the scan, as in a real run.
  if (context_.plan.ChangedBefore(path)) return;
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
  ++context_.tally.scanned;

  const Fingerprints prints = FingerprintsOfContent(content);
  const bool executable = IsPeInMemory(content);
  const std::optional<ThreatKind> kind = detector_.Examine(path, content, prints, executable);
  if (!kind) return;
  if (*kind == kKindInduc) context_.delphi_status = DelphiRepairStatus::kInducRemoved;
  // What became of the file shows in the counters, the log and the report.
  (void)context_.removal.Remove({path, *kind, Occasion::kFound, &prints, executable});
}

}  // namespace nox
