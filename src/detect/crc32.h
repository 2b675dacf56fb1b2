// CRC-32 of ISO-HDLC (zlib, PKZIP): the reflected CRC with polynomial 0xEDB88320, register
// inverted before and after, so that a CRC can be continued across pieces of a message.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nox {

// The CRC of `size` bytes continued from `crc` (0 for a fresh message):
// UpdateCrc32(UpdateCrc32(0, a), b) is the CRC of a followed by b. Uses the folding form
// where the CPU offers it, else the table form.
std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t size);

// The table form, which every CPU runs.
std::uint32_t UpdateCrc32Table(std::uint32_t crc, const void* data, std::size_t size);

using Crc32Function = std::uint32_t (*)(std::uint32_t crc, const void* data, std::size_t size);

// The carry-less multiplication (folding) form with the same contract, or null when this CPU
// lacks the instructions: chosen at run time, so the program still starts on CPUs without them.
Crc32Function FoldingCrc32();

}  // namespace nox
