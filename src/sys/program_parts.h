// The files that make up the program together with its own file, which a copy of the program
// takes along: on Linux the window module; on Windows none, the program being one file.
#pragma once

#include <string>
#include <vector>

namespace nox::sys {

// The parts of the program whose file is `program` (a drive path), by their drive paths, as the
// program would find them: beside its file, or where the installed layout keeps them. A part
// found nowhere is left out.
std::vector<std::wstring> FindProgramParts(const std::wstring& program);

}  // namespace nox::sys
