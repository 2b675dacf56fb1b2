// The file check's quick test for a Windows executable among bytes already in memory: it
// decides whether the Induc and folder-icon tests run and whether a threat's process is ended.
// Looser than the header check of clean/pe_image.h: only the signature itself must be present.
#pragma once

#include <cstdint>
#include <span>

namespace nox {

// True when `content` is at least 100 bytes long, begins with "MZ", its signed 32-bit e_lfanew
// (offset 60) is above 0, and the four bytes there lie inside `content` and read "PE\0\0".
bool IsPeInMemory(std::span<const std::uint8_t> content);

}  // namespace nox
