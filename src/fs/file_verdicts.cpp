#include "fs/file_verdicts.h"

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "detect/induc_detection.h"
#include "detect/pe_image.h"
#include "fs/raw_file_reader.h"
#include "sys/files.h"
#include "sys/status.h"

namespace nox {
namespace {

// A header counts only when every byte of it was read.
bool ReadWhole(sys::File& file, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  return Succeeded(sys::ReadFull(file, buffer, &filled)) && filled == buffer.size();
}

// Reads the part of a file too big to hold whole that the Induc test searches. Such a file was
// opened ordinarily (raw reading only takes small files), so an ordinary open reaches it too.
bool ReadInducSearchedPart(const std::wstring& path, std::vector<std::uint8_t>* content) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead,
                                   sys::kShareRead | sys::kShareWrite, sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return false;
  content->resize(kInducSearchEnd);
  std::size_t filled = 0;
  if (Failed(sys::ReadFull(file, *content, &filled))) return false;
  content->resize(filled);
  return true;
}

}  // namespace

bool IsPeImage(const std::wstring& path) {
  sys::File file = sys::File::Open(path, sys::FileAccess::kRead, sys::kShareRead | sys::kShareWrite | sys::kShareDelete,
                                   sys::FileDisposition::kOpenExisting);
  if (!file.IsOpen()) return false;
  std::array<std::uint8_t, kDosHeaderSize> dos_header{};
  if (!ReadWhole(file, dos_header)) return false;
  const std::optional<std::uint32_t> offset = PeHeaderOffset(dos_header);
  if (!offset || Failed(file.Seek(*offset))) return false;
  std::array<std::uint8_t, kNtHeadersSize> nt_headers{};
  return ReadWhole(file, nt_headers) && HasPeSignature(nt_headers);
}

bool IsInducInfectedFile(const std::wstring& path) {
  if (sys::IsDirectoryPath(path)) return false;
  RawFileReader reader;
  if (reader.Open(path) == ReadMode::kUnreadable || reader.size() < kInducSmallestFile) return false;
  std::vector<std::uint8_t> content;
  try {
    if (reader.size() > kInducSearchEnd) {
      if (!ReadInducSearchedPart(path, &content)) return false;
    } else {
      content.resize(static_cast<std::size_t>(reader.size()));
      if (!reader.ReadAll(content)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return IsInducInfected(content);
}

}  // namespace nox
