// The file version of a program or driver file, as its version resource declares it.
#pragma once

#include <cstdint>
#include <string>

#include "sys/status.h"

namespace nox::sys {

// The 64-bit file version (dwFileVersionMS high, dwFileVersionLS low) of the root block of
// the file's version resource (GetFileVersionInfoW, VerQueryValueW "\"). Fails when the file
// cannot be read or carries no version resource.
Status GetFileVersion(const std::wstring& path, std::uint64_t* version);

}  // namespace nox::sys
