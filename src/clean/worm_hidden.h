// Showing again what a worm hid on a removable drive: the walk's hidden folders and documents,
// and the originals a shortcut worm's lures stand in for. Counted as repaired once per item,
// whoever shows it first.
#pragma once

#include <string>
#include <string_view>

#include "removal/scan_context.h"

namespace nox {

// Makes `path` (a plain drive path, as listed) visible, with normal attributes, and counts it
// as repaired. Nothing when it is visible already,
// gone, a link, or shown already by this dry run: a listing read before an earlier change may
// still say hidden.
void ShowWormHidden(ScanContext& context, const std::wstring& path, std::string_view reason);

}  // namespace nox
