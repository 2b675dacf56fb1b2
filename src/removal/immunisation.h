// Drive immunisation: a path where a worm wants to write its file (a removable drive's
// autorun.inf, a worm's name in the system folder) becomes a hidden, system folder holding a
// "con" folder, which plain Windows paths cannot open or remove, and a marker folder. The same
// folder-chain creation, without the markers, creates any missing folders of a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/status.h"

namespace nox {

// The marker folders made inside an immunised path.
inline constexpr wchar_t kImmuneDeviceFolder[] = L"con";
inline constexpr wchar_t kImmuneMarkerFolder[] =
    L"\u6B64\u8D44\u6599\u5939\u4E3A\u514D\u75AB\u8D44\u6599\u5939";  // "this folder is an immunisation folder"

// True when `folder` (a drive path as listed) holds the marker folder of an immunisation: a
// walk leaves such a folder hidden, as the immunisation made it.
bool IsImmunisedFolder(const std::wstring& folder);

// True when the path names an existing folder, found as a directory entry (so a drive root,
// which has no entry of its own, is not one).
bool IsDirectory(const std::wstring& path);

// Each component with its trailing backslash, then the text after the last backslash (empty
// when the path ends in one). False, with no components, for an empty path or one without a
// backslash.
bool SplitPathComponents(std::wstring_view path, std::vector<std::wstring>* components);

// Creates every missing folder of `path`, and with `with_markers` the "con" and marker
// folders inside it. Fails when the path already is a folder, has no backslash, is too long,
// or (with markers) the "con" folder could not be made; kOk otherwise, even when a folder of
// the chain could not be made. One trailing backslash is removed from `path`.
Status CreateFolderChain(std::wstring* path, bool with_markers);

// Makes `path` an immunisation folder, hidden and system. kFail when it already is a folder or
// its "con" folder could not be made; the caller counts a kOk as one immunised path.
Status ImmunisePath(const std::wstring& path);

}  // namespace nox
