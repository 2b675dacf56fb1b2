// The removal of the known worm paths that every quick scan starts with.
#pragma once

#include "fs/known_path_list.h"
#include "removal/scan_context.h"
#include "sys/status.h"

namespace nox {

// Counts every path of `list` as scanned and removes the ones that exist: a folder with its
// content, unless its path holds a dot (such a path goes to the file removal, which leaves
// folders alone). kFail as soon as a stop is requested, before the next path.
Status DeleteKnownPaths(ScanContext& context, const KnownPathList& list);

}  // namespace nox
