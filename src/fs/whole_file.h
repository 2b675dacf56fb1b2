// Files written whole or not at all: a reader never finds half of one, even after a crash.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox {

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`.
// On failure `path` is left as it was and the temporary file is removed.
Status WriteWholeFile(const std::wstring& path, const std::string& bytes);

}  // namespace nox
