// The reply of FSCTL_GET_RETRIEVAL_POINTERS (a RETRIEVAL_POINTERS_BUFFER) read as untrusted
// bytes: the extent count, the starting cluster, then pairs of next cluster and volume cluster.
// Kept portable so that its checks are tested and fuzzed on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sys/file_extents.h"

namespace nox::sys {

// The fixed part (count and starting cluster) and one extent, in bytes.
inline constexpr std::size_t kRetrievalPointersHeaderSize = 16;
inline constexpr std::size_t kRetrievalPointersExtentSize = 16;

// Appends the runs of one reply (`reply`: the bytes the call returned) to *extents and sets
// *next_vcn to the file cluster after the last of them, where a follow-up call starts. False,
// with *extents and *next_vcn as they were, when `start_vcn` is negative, the reply is shorter
// than its count says, does not start at `start_vcn`, or holds a run that does not move forward.
bool AppendRetrievalPointers(std::span<const std::uint8_t> reply, std::int64_t start_vcn,
                             std::vector<FileExtent>* extents, std::int64_t* next_vcn);

}  // namespace nox::sys
