// Retrieval pointers: little-endian fields at fixed offsets, checked before use.
#include "sys/retrieval_pointers.h"

#include "sys/little_endian.h"

namespace nox::sys {
namespace {

std::uint64_t ReadLe64(std::span<const std::uint8_t> bytes, std::size_t at) { return nox::ReadLe64(bytes.data() + at); }

}  // namespace

bool AppendRetrievalPointers(std::span<const std::uint8_t> reply, std::int64_t start_vcn,
                             std::vector<FileExtent>* extents, std::int64_t* next_vcn) {
  if (start_vcn < 0 || reply.size() < kRetrievalPointersHeaderSize) return false;
  // The count is a 32-bit field; the four bytes after it are padding before the 64-bit start.
  const std::uint64_t count = ReadLe64(reply, 0) & 0xFFFFFFFFu;
  if (count > (reply.size() - kRetrievalPointersHeaderSize) / kRetrievalPointersExtentSize) return false;
  if (static_cast<std::int64_t>(ReadLe64(reply, 8)) != start_vcn) return false;

  std::vector<FileExtent> runs;
  runs.reserve(static_cast<std::size_t>(count));
  std::int64_t previous = start_vcn;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kRetrievalPointersHeaderSize + i * kRetrievalPointersExtentSize;
    const auto next = static_cast<std::int64_t>(ReadLe64(reply, at));
    const auto lcn = static_cast<std::int64_t>(ReadLe64(reply, at + 8));
    if (next <= previous) return false;
    runs.push_back({previous, lcn, next - previous});
    previous = next;
  }
  extents->insert(extents->end(), runs.begin(), runs.end());
  *next_vcn = previous;
  return true;
}

}  // namespace nox::sys
