// Reading an autorun.inf found at the root of a drive that is not removable: the program it
// starts is removed, then the file itself. Only targets that stay on the file's own drive are
// removed, whatever the file names.
#pragma once

#include <string>
#include <string_view>

#include "removal/scan_context.h"
#include "sys/status.h"

namespace nox {

// True when `value`, joined to a drive root, names something on that drive: it starts with
// no separator and holds no ':' (another drive, a stream) and no component of dots that could
// climb ("..", "...", ". .").
bool StaysOnDrive(std::wstring_view value);

// `path` is the full path of an autorun.inf. Removes the file named by the first non-empty
// key (joined to the drive root as it stands) when it exists and stays on the drive, then
// the autorun.inf itself, both as kKindAutorun. Always kFail; callers ignore it.
Status AnalyseAutorun(ScanContext& context, const std::wstring& path);

}  // namespace nox
