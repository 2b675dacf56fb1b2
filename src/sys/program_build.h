// The build text a program file carries, read from the file without running it: the "Build"
// string of its version resource on Windows, its ".noxwatch_build" section on Linux (an ELF
// file has no version resource). The update refuses a signed file of another build.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::sys {

// The ELF section that holds the Linux program's build text, NUL-terminated.
inline constexpr char kBuildSectionName[] = ".noxwatch_build";

Status ReadProgramBuild(const std::wstring& path, std::wstring* build);

}  // namespace nox::sys
