// Feeds arbitrary replies and starting clusters to the retrieval-pointers parse: it must never
// read past the reply, and what it accepts must be runs that follow each other from the start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "sys/retrieval_pointers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int64_t start = 0;
  if (size >= sizeof start) {
    std::memcpy(&start, data, sizeof start);
    data += sizeof start;
    size -= sizeof start;
  }
  // A copy of exactly the reply's size, so that AddressSanitizer sees any read beyond it.
  const std::vector<std::uint8_t> reply(data, data + size);
  std::vector<nox::sys::FileExtent> runs;
  std::int64_t next = 0;
  if (!nox::sys::AppendRetrievalPointers(reply, start, &runs, &next)) {
    if (!runs.empty()) std::abort();
    return 0;
  }
  std::int64_t expected = start;
  for (const nox::sys::FileExtent& run : runs) {
    if (run.vcn != expected || run.count <= 0) std::abort();
    expected += run.count;
  }
  if (next != expected) std::abort();
  return 0;
}
