// The Windows program is one file: its window is linked in.
#include "sys/program_parts.h"

namespace nox::sys {

std::vector<std::wstring> FindProgramParts(const std::wstring&) { return {}; }

}  // namespace nox::sys
