// The Induc test: the Delphi virus that replaces an installation's SysConst.dcu leaves the
// same three traces in the unit and in every program compiled with it: it starts processes,
// runs the command-line compiler by its quoted path, and reads Delphi's RootDir registry value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nox {

// Only offsets 0 to kInducSearchEnd - 1 are searched (5 MiB and one byte).
inline constexpr std::size_t kInducSearchEnd = 0x500001;
// Files smaller than this are never infected.
inline constexpr std::uint64_t kInducSmallestFile = 3001;

// True when the searched part holds "CreateProcess", "\bin\dcc32.exe" followed by a double
// quote, and one of the two spellings of the RootDir read; case-sensitive bytes.
bool IsInducInfected(std::span<const std::uint8_t> content);

}  // namespace nox
