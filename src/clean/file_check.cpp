// The file check. A threat is backed up and deleted now or at the next start by the removal,
// which also decides what a read-only scan leaves in place.
#include "clean/file_check.h"

#include <optional>
#include <span>

#include "detect/pe_in_memory.h"
#include "fs/raw_file_reader.h"

namespace nox {

ContentReading FileCheck::ReadContent(const std::wstring& path, ContentBuffer& buffer) const {
  ContentReading reading;
  std::span<const std::uint8_t> content;
  {
    // The file is closed again before anything may delete it.
    RawFileReader reader;
    if (reader.Open(path) == ReadMode::kUnreadable) return reading;
    if (reader.size() < kSmallestCheckedFile || reader.size() > kLargestCheckedFile) return reading;
    if (buffer == nullptr) buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kLargestCheckedFile);
    const std::span<std::uint8_t> whole(buffer.get(), static_cast<std::size_t>(reader.size()));
    if (!reader.ReadAll(whole)) return reading;
    content = whole;
  }
  reading.examined = true;
  reading.bytes = static_cast<std::int64_t>(content.size());
  reading.prints = FingerprintsOfContent(content);
  reading.executable = IsPeInMemory(content);
  if (reading.executable) reading.findings = detector_.ExamineContent(path, content);
  return reading;
}

void FileCheck::Decide(const std::wstring& path, const ContentReading& reading) {
  // A file a dry run has planned to remove is gone for the rest of the scan, as in a real run.
  if (!reading.examined || context_.changes.ChangedBefore(path)) return;
  ++context_.tally.scanned;
  context_.tally.checked_bytes += reading.bytes;
  const std::optional<ThreatKind> kind = detector_.Verdict(reading.prints, reading.executable, reading.findings);
  if (!kind) return;
  if (*kind == kKindInduc) context_.delphi_status = DelphiRepairStatus::kInducRemoved;
  // What became of the file shows in the counters, the log and the report.
  static_cast<void>(context_.removal.Remove({path, *kind, Occasion::kFound, &reading.prints, reading.executable}));
}

}  // namespace nox
