// Both fingerprints of one buffer in a single pass over it. MD5's steps form one chain where
// each waits for the one before, which leaves the vector unit idle: the CRC's folding of each
// block runs there between MD5's rounds of the same block and costs next to nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "detect/md5.h"

namespace nox {

// The MD5 digest and the CRC-32 (from 0) of the `size` bytes at `data`.
void Md5AndCrc32(const void* data, std::size_t size, Md5Digest* digest, std::uint32_t* crc);

}  // namespace nox
